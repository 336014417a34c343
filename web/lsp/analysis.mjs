// What the language server knows of a document: one translation by the core (the listing
// with its source, `--list=source`, and the events of the translation), indexed by byte
// offsets of the source. Nothing here parses the language: the tokens, the names, the code
// and its spans, the statements and the diagnostic are the core's own; only the comments,
// which the scanner skips without a word, are looked for in the gaps between its tokens.
import { runCore, byteIndex } from "./core.mjs";

// The grammar is the same for every translation; it is kept from the first.
let grammar = null;

// A document's text translated at a width: {text, bytes, toUnit, toUnitEnd, bits, tokens, variables,
// code, statements, diagnostic, listing, lines, comments, grammar}.
export async function analyse(text, bits = 32) {
  const { bytes, toUnit, toUnitEnd } = byteIndex(text);
  let pending = "";
  const tokens = []; // {kind, sym, text, pos, end, adr (a variable's), declares}
  const variables = []; // by address: {name, adr, type, pos, end} (pos, end: the declaring name)
  const byName = new Map();
  const code = [];
  const statements = [];
  const open = [];
  let diagnostic = null;
  const line = (l) => {
    if (!l) return;
    if (grammar && l.startsWith('{"ev":"grammar"')) return;
    // Of the rules entered and left, only statements matter here (most lines are the others).
    if ((l.startsWith('{"ev":"enter"') || l.startsWith('{"ev":"leave"')) && !l.includes('"rule":"Prikaz"')) return;
    const e = JSON.parse(l);
    switch (e.ev) {
      case "token":
        if (e.kind !== "eof") tokens.push({ kind: e.kind, sym: e.sym, text: e.text, pos: e.pos, end: e.end });
        else tokens.eof = e;
        break;
      case "grammar":
        grammar = Object.fromEntries(e.rules.map((r) => [r.rule, r]));
        break;
      case "declare": {
        const t = tokens.at(-1);
        const v = { name: e.name, adr: e.adr, type: null, pos: t.pos, end: t.end };
        variables[e.adr] = v;
        byName.set(e.name.toLowerCase(), v);
        t.adr = e.adr;
        t.declares = true;
        break;
      }
      case "type":
        if (variables[e.adr]) variables[e.adr].type = e.type;
        break;
      case "emit":
        code[e.at] = { at: e.at, op: e.op, arg: e.arg, text: e.text, line: e.line, span: e.span };
        break;
      case "patch":
        Object.assign(code[e.at], { arg: e.arg, text: e.text });
        break;
      case "enter":
        if (e.rule === "Prikaz") open.push(e.stmt);
        break;
      case "leave":
        if (e.rule === "Prikaz") {
          open.pop();
          statements[e.stmt] = { ...e, depth: open.length };
        }
        break;
      case "diagnostic":
        diagnostic = e;
        break;
    }
  };
  const { stdout } = await runCore({
    bits,
    source: bytes,
    args: ["--list=source"],
    events: (piece) => {
      const data = pending + piece;
      let from = 0;
      for (let to = data.indexOf("\n"); to >= 0; to = data.indexOf("\n", from)) {
        line(data.slice(from, to));
        from = to + 1;
      }
      pending = data.slice(from);
    },
  });
  line(pending);
  // The names used: each identifier that is a declared variable's name.
  for (const t of tokens)
    if (t.kind === "ident" && t.adr === undefined) {
      const v = byName.get(t.text.toLowerCase());
      if (v) t.adr = v.adr;
    }
  // The listing's lines of the instructions, by index, as --list=source writes them.
  const lines = [];
  if (!diagnostic)
    for (const l of stdout.split("\n")) {
      const m = /^\s*(\d+): /.exec(l);
      if (m) lines[Number(m[1])] = l;
    }
  return {
    text,
    bytes,
    toUnit,
    toUnitEnd,
    bits,
    tokens,
    variables: variables.filter(Boolean),
    code,
    statements: statements.filter(Boolean),
    diagnostic,
    listing: stdout,
    lines,
    comments: comments(bytes, tokens),
    grammar,
  };
}

// The comments: `{ … }` and `(* … *)` in the gaps between the tokens.
function comments(bytes, tokens) {
  const found = [];
  let from = 0;
  const gap = (to) => {
    for (let i = from; i < to; i++) {
      if (bytes[i] === 0x7b) {
        let j = i + 1;
        while (j < to && bytes[j] !== 0x7d) j++;
        found.push({ pos: i, end: Math.min(j + 1, to) });
        i = j;
      } else if (bytes[i] === 0x28 && bytes[i + 1] === 0x2a) {
        let j = i + 2;
        while (j + 1 < to && !(bytes[j] === 0x2a && bytes[j + 1] === 0x29)) j++;
        found.push({ pos: i, end: Math.min(j + 2, to) });
        i = j + 1;
      }
    }
  };
  for (const t of tokens) {
    gap(t.pos);
    from = t.end;
  }
  gap(bytes.length);
  return found;
}

// The token at a byte offset (or ending there), or null.
export function tokenAt(a, offset) {
  let lo = 0;
  let hi = a.tokens.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const t = a.tokens[mid];
    if (offset < t.pos) hi = mid - 1;
    else if (offset >= t.end) lo = mid + 1;
    else return t;
  }
  const before = a.tokens[hi];
  return before && before.end === offset && before.kind !== "symbol" ? before : null;
}

// The keywords, as the scanner's table has them (lexer/lexer.cpp), for completion.
export const KEYWORDS = [
  "var",
  "integer",
  "real",
  "begin",
  "end",
  "if",
  "then",
  "else",
  "for",
  "to",
  "downto",
  "do",
  "read",
  "readln",
  "write",
  "writeln",
];

// The grammar rule a keyword stands in: the first whose production names it.
export function ruleOf(a, word) {
  const quoted = `"${word.toLowerCase()}"`;
  for (const rule of Object.values(a.grammar ?? {})) if (rule.production.includes(quoted)) return rule;
  return null;
}

export const isKeyword = (t) => t.kind === "symbol" && /^K/.test(t.sym);

// The instructions a span [pos, end) made: those whose own span lies inside it.
export function codeWithin(a, pos, end) {
  return a.code.filter((c) => c?.span && c.span.pos >= pos && c.span.end <= end);
}

// The innermost statement whose span holds the byte offset.
export function statementAt(a, offset) {
  let best = null;
  for (const s of a.statements)
    if (s.pos <= offset && offset < Math.max(s.end, s.pos + 1) && (!best || s.depth > best.depth)) best = s;
  return best;
}

// The smallest span of an instruction that holds the offset.
export function constructAt(a, offset) {
  let best = null;
  for (const c of a.code)
    if (
      c?.span &&
      c.span.pos <= offset &&
      offset < c.span.end &&
      (!best || c.span.end - c.span.pos < best.end - best.pos)
    )
      best = c.span;
  return best;
}
