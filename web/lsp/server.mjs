// pelunk-lsp: the language server (the Language Server Protocol through vscode-languageserver).
// Every open document is translated by the core on opening and on each change; what the
// translation tells (its tokens, names, code with spans, statements, diagnostic) answers the
// requests. Nothing is written to a file.
import {
  createConnection,
  ProposedFeatures,
  TextDocuments,
  TextDocumentSyncKind,
  DiagnosticSeverity,
  SymbolKind,
  CompletionItemKind,
  FoldingRangeKind,
  DocumentHighlightKind,
  MarkupKind,
} from "vscode-languageserver/node";
import { TextDocument } from "vscode-languageserver-textdocument";
import { analyse, tokenAt, ruleOf, isKeyword, codeWithin, statementAt, constructAt, KEYWORDS } from "./analysis.mjs";
import { commandLine } from "./command.mjs";

export const LISTING_COMMAND = "pelunk.showListing";
const TOKEN_TYPES = ["keyword", "variable", "number", "string", "comment", "operator"];
const TOKEN_MODIFIERS = ["declaration"];
const OPERATORS = new Set([
  "Sassign",
  "Splus",
  "Sminus",
  "Smal",
  "Sdiv",
  "Sequal",
  "Snon",
  "Sless",
  "Sgreat",
  "Slessoreq",
  "Sgreatoreq",
]);

commandLine(
  "pelunk-lsp",
  `Usage: pelunk-lsp --stdio
The language server of pelunk's Pascal subset: it speaks the Language Server Protocol on
standard input and output to an editor, which starts it (see pelunk-lsp(1)).

  --stdio      speak the protocol on standard input and output
  --help       print this help and end
  --version    print the version and end
`,
  true,
);
const connection = createConnection(ProposedFeatures.all);
const documents = new TextDocuments(TextDocument);
const analyses = new Map(); // uri -> Promise of the analysis of the latest version
let bits = 32;

function widthOf(settings) {
  const b = Number(settings?.bits ?? settings?.pelunk?.bits);
  return b === 16 ? 16 : 32;
}
const saysWidth = (settings) => settings?.bits !== undefined || settings?.pelunk?.bits !== undefined;

connection.onInitialize(({ initializationOptions }) => {
  if (saysWidth(initializationOptions)) bits = widthOf(initializationOptions);
  return {
    capabilities: {
      textDocumentSync: TextDocumentSyncKind.Incremental,
      hoverProvider: true,
      definitionProvider: true,
      referencesProvider: true,
      documentHighlightProvider: true,
      renameProvider: { prepareProvider: true },
      documentSymbolProvider: true,
      completionProvider: { triggerCharacters: [] },
      foldingRangeProvider: true,
      codeLensProvider: { resolveProvider: false },
      executeCommandProvider: { commands: [LISTING_COMMAND] },
      semanticTokensProvider: {
        legend: { tokenTypes: TOKEN_TYPES, tokenModifiers: TOKEN_MODIFIERS },
        full: true,
      },
    },
    serverInfo: { name: "pelunk-lsp" },
  };
});

// The width from the client's settings (section pelunk). Asked of every client: some answer
// workspace/configuration without saying they do (Neovim 0.7); one that cannot keeps the
// width it has.
async function pullSettings() {
  try {
    const [settings] = await connection.workspace.getConfiguration([{ section: "pelunk" }]);
    if (saysWidth(settings)) bits = widthOf(settings);
  } catch {
    // no settings: the width stays
  }
}

const revalidate = () => {
  for (const d of documents.all()) validate(d);
};

connection.onInitialized(async () => {
  await pullSettings();
  revalidate();
});

connection.onDidChangeConfiguration(async ({ settings }) => {
  if (saysWidth(settings?.pelunk)) bits = widthOf(settings.pelunk);
  else await pullSettings();
  revalidate();
});

// The analysis of a document's current text, made once per version and width.
function analysisOf(document) {
  const known = analyses.get(document.uri);
  if (known && known.version === document.version && known.bits === bits) return known.promise;
  const promise = analyse(document.getText(), bits);
  analyses.set(document.uri, { version: document.version, bits, promise });
  return promise;
}

// Byte offsets as positions of the document.
const position = (a, document, offset) => document.positionAt(a.toUnit(offset));
const range = (a, document, pos, end) => ({
  start: position(a, document, pos),
  end: document.positionAt(Math.max(a.toUnit(pos), a.toUnitEnd(end))),
});
const offsetOf = (a, document, pos) => {
  const unit = document.offsetAt(pos);
  let lo = 0;
  let hi = a.bytes.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (a.toUnit(mid) < unit) lo = mid + 1;
    else hi = mid;
  }
  return lo;
};

async function validate(document) {
  let a;
  try {
    a = await analysisOf(document);
  } catch (error) {
    // The core could not run (its modules missing, say): told, and the server goes on.
    analyses.delete(document.uri);
    connection.console.error(`pelunk-lsp: ${error?.message ?? error}`);
    return;
  }
  if (documents.get(document.uri)?.version !== document.version) return; // a newer text is on its way
  const diagnostics = [];
  const d = a.diagnostic;
  if (d) {
    let { pos, end } = d;
    // At the end of the file: the place just after the last token (where there is one).
    if (a.tokens.eof && pos >= a.tokens.eof.pos && a.tokens.length) pos = end = a.tokens.at(-1).end;
    const where = range(a, document, pos, end);
    diagnostics.push({
      range: where,
      severity: DiagnosticSeverity.Error,
      source: "pelunk",
      message: d.message,
      relatedInformation: d.explain
        ? [{ location: { uri: document.uri, range: where }, message: d.explain }]
        : undefined,
    });
  }
  connection.sendDiagnostics({ uri: document.uri, version: document.version, diagnostics });
}

documents.onDidChangeContent(({ document }) => validate(document));
documents.onDidClose(({ document }) => {
  analyses.delete(document.uri);
  connection.sendDiagnostics({ uri: document.uri, diagnostics: [] });
});

// The document and its analysis of a request's params.
async function context(params) {
  const document = documents.get(params.textDocument.uri);
  if (!document) return null;
  const a = await analysisOf(document);
  const offset = params.position ? offsetOf(a, document, params.position) : 0;
  return { document, a, offset };
}

const codeBlock = (a, instructions) =>
  "```\n" + instructions.map((c) => a.lines[c.at] ?? `${String(c.at).padStart(6)}: ${c.text}`).join("\n") + "\n```";

connection.onHover(async (params) => {
  const c = await context(params);
  if (!c) return null;
  const { document, a, offset } = c;
  const t = tokenAt(a, offset);
  const parts = [];
  let span;
  if (t && t.adr !== undefined) {
    const v = a.variables.find((x) => x.adr === t.adr);
    const line = document.positionAt(a.toUnit(v.pos)).line;
    const declaration = document
      .getText({ start: { line, character: 0 }, end: { line: line + 1, character: 0 } })
      .trim();
    parts.push(
      `**${v.name}**: ${v.type ?? "(no type yet)"}, address ${v.adr}, declared on line ${line + 1}: \`${declaration}\``,
    );
  } else if (t && isKeyword(t)) {
    const rule = ruleOf(a, t.text);
    if (rule) parts.push(`**${t.text.toLowerCase()}**: \`${rule.rule}\`, ${rule.gloss}\n\n    ${rule.production}`);
  }
  // The code: of the statement a keyword stands in or whose first word this is, else of the
  // smallest construct here.
  const s = statementAt(a, offset);
  let instructions = [];
  if (t && (isKeyword(t) || s?.pos === t.pos) && s && s.from < s.to) {
    instructions = a.code.slice(s.from, s.to).filter(Boolean);
    span = s;
  } else {
    span = constructAt(a, offset) ?? (s && s.from < s.to ? s : null);
    if (span)
      instructions = span === s ? a.code.slice(s.from, s.to).filter(Boolean) : codeWithin(a, span.pos, span.end);
  }
  if (instructions.length) parts.push(codeBlock(a, instructions));
  if (!parts.length) return null;
  const where = span ?? t;
  return {
    contents: { kind: MarkupKind.Markdown, value: parts.join("\n\n") },
    range: where ? range(a, document, where.pos, where.end) : undefined,
  };
});

// The tokens naming the variable at the position: its declaration first.
async function occurrences(params) {
  const c = await context(params);
  if (!c) return null;
  const t = tokenAt(c.a, c.offset);
  if (!t || t.adr === undefined) return null;
  return { ...c, adr: t.adr, tokens: c.a.tokens.filter((x) => x.adr === t.adr) };
}

connection.onDefinition(async (params) => {
  const o = await occurrences(params);
  if (!o) return null;
  const v = o.a.variables.find((x) => x.adr === o.adr);
  return { uri: o.document.uri, range: range(o.a, o.document, v.pos, v.end) };
});

connection.onReferences(async (params) => {
  const o = await occurrences(params);
  if (!o) return [];
  return o.tokens
    .filter((t) => params.context?.includeDeclaration !== false || !t.declares)
    .map((t) => ({ uri: o.document.uri, range: range(o.a, o.document, t.pos, t.end) }));
});

connection.onDocumentHighlight(async (params) => {
  const o = await occurrences(params);
  if (!o) return [];
  return o.tokens.map((t) => ({
    range: range(o.a, o.document, t.pos, t.end),
    kind: t.declares ? DocumentHighlightKind.Write : DocumentHighlightKind.Read,
  }));
});

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

connection.onPrepareRename(async (params) => {
  const o = await occurrences(params);
  if (!o) return null;
  const t = tokenAt(o.a, o.offset);
  return { range: range(o.a, o.document, t.pos, t.end), placeholder: t.text };
});

connection.onRenameRequest(async (params) => {
  const o = await occurrences(params);
  if (!o) return null;
  const taken = (name) => o.a.variables.some((v) => v.adr !== o.adr && v.name.toLowerCase() === name.toLowerCase());
  if (!IDENTIFIER.test(params.newName) || KEYWORDS.includes(params.newName.toLowerCase()) || taken(params.newName))
    throw new Error(`'${params.newName}' cannot name the variable`);
  const edits = o.tokens.map((t) => ({ range: range(o.a, o.document, t.pos, t.end), newText: params.newName }));
  return { changes: { [o.document.uri]: edits } };
});

connection.onDocumentSymbol(async (params) => {
  const c = await context(params);
  if (!c) return [];
  return c.a.variables.map((v) => {
    const where = range(c.a, c.document, v.pos, v.end);
    return { name: v.name, detail: v.type ?? "", kind: SymbolKind.Variable, range: where, selectionRange: where };
  });
});

connection.onCompletion(async (params) => {
  const c = await context(params);
  const words = KEYWORDS.map((k) => ({ label: k, kind: CompletionItemKind.Keyword }));
  if (!c) return words;
  const names = c.a.variables.map((v) => ({ label: v.name, kind: CompletionItemKind.Variable, detail: v.type ?? "" }));
  return [...names, ...words];
});

connection.onFoldingRanges(async (params) => {
  const c = await context(params);
  if (!c) return [];
  const { a, document } = c;
  const line = (offset) => position(a, document, offset).line;
  const ranges = [];
  const open = [];
  for (const t of a.tokens) {
    if (t.sym === "Kbegin") open.push(t);
    else if (t.sym === "Kend" && open.length) {
      const b = open.pop();
      if (line(t.pos) > line(b.pos)) ranges.push({ startLine: line(b.pos), endLine: line(t.pos) });
    }
  }
  for (const k of a.comments)
    if (line(k.end - 1) > line(k.pos))
      ranges.push({ startLine: line(k.pos), endLine: line(k.end - 1), kind: FoldingRangeKind.Comment });
  return ranges;
});

connection.onCodeLens(async ({ textDocument }) => [
  {
    range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
    command: { title: "pelunk: the listing", command: LISTING_COMMAND, arguments: [textDocument.uri] },
  },
]);

// The listing of a document (the --list=source text; the diagnostic when it has none).
connection.onExecuteCommand(async ({ command, arguments: args }) => {
  if (command !== LISTING_COMMAND) return null;
  const document = documents.get(args?.[0]);
  if (!document) return null;
  const a = await analysisOf(document);
  return { uri: document.uri, bits: a.bits, text: a.listing };
});
connection.onRequest("pelunk/listing", async ({ uri }) => {
  const document = documents.get(uri);
  if (!document) return null;
  const a = await analysisOf(document);
  return { uri, bits: a.bits, text: a.listing };
});

connection.languages.semanticTokens.on(async (params) => {
  const c = await context(params);
  if (!c) return { data: [] };
  const { a, document } = c;
  const items = [];
  const add = (pos, end, type, modifiers = 0) => {
    // A token on several lines (a comment) is one item per line.
    let from = position(a, document, pos);
    const to = position(a, document, end);
    while (from.line < to.line) {
      const lineEnd = document.offsetAt({ line: from.line + 1, character: 0 }) - document.offsetAt(from);
      const length = Math.max(0, lineEnd - 1);
      if (length) items.push([from.line, from.character, length, type, modifiers]);
      from = { line: from.line + 1, character: 0 };
    }
    if (to.character > from.character)
      items.push([from.line, from.character, to.character - from.character, type, modifiers]);
  };
  const all = [...a.tokens.map((t) => ({ t, pos: t.pos })), ...a.comments.map((k) => ({ k, pos: k.pos }))].sort(
    (x, y) => x.pos - y.pos,
  );
  for (const { t, k } of all) {
    if (k) add(k.pos, k.end, 4);
    else if (isKeyword(t)) add(t.pos, t.end, 0);
    else if (t.kind === "ident") add(t.pos, t.end, 1, t.declares ? 1 : 0);
    else if (t.kind === "int" || t.kind === "real") add(t.pos, t.end, 2);
    else if (t.kind === "string") add(t.pos, t.end, 3);
    else if (OPERATORS.has(t.sym)) add(t.pos, t.end, 5);
  }
  const data = [];
  let line = 0;
  let character = 0;
  for (const [l, ch, length, type, modifiers] of items) {
    data.push(l - line, l === line ? ch - character : ch, length, type, modifiers);
    line = l;
    character = ch;
  }
  return { data };
});

documents.listen(connection);
connection.listen();
