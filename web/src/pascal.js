// Highlighting for the language of pelunk: keywords, names, numbers, strings, comments in
// braces and in (* *). Only colours: what the source means is the core's business.
import { StreamLanguage } from "@codemirror/language";

const keywords = new Set(
  "var if then else for to downto do begin end write read writeln readln integer real".split(" "),
);

function token(stream, state) {
  if (state.comment) {
    const close = state.comment;
    while (!stream.eol()) {
      if (stream.match(close)) {
        state.comment = null;
        return "comment";
      }
      stream.next();
    }
    return "comment";
  }
  if (stream.eatSpace()) return null;
  if (stream.eat("{")) {
    state.comment = "}";
    return token(stream, state);
  }
  if (stream.match("(*")) {
    state.comment = "*)";
    return token(stream, state);
  }
  if (stream.eat("'")) {
    while (!stream.eol() && stream.next() !== "'");
    return "string";
  }
  if (stream.match(/^\d+(\.\d+)?([eE][+-]?\d+)?/)) return "number";
  if (stream.match(/^[A-Za-z][A-Za-z0-9]*/)) {
    return keywords.has(stream.current().toLowerCase()) ? "keyword" : "variableName";
  }
  if (stream.match(/^(:=|<=|>=|<>|[-+*/=<>])/)) return "operator";
  stream.next();
  return "punctuation";
}

export const pascal = StreamLanguage.define({
  name: "pelunk",
  startState: () => ({ comment: null }),
  token,
  languageData: { commentTokens: { block: { open: "{", close: "}" } } },
});
