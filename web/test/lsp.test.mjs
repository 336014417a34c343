// pelunk-lsp through a client no one here wrote: Neovim's built-in LSP client, headless
// (test/lsp/client.lua). The diagnostics of broken programs, their exact messages and
// ranges (in UTF-16 units, after a character of two bytes too); hover on a statement and on
// an expression, at either width (the setting pelunk.bits); rename of a variable everywhere
// it is named.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const server = process.env.PELUNK_LSP;

// The cases in one Neovim: [source, what to ask, what to expect].
const cases = [
  {
    name: "an operand missing: the token after the operator",
    source: "var i: integer;\nbegin\n  i := 1 +\nend.\n",
    diagnostics: [[3, 0, 3, 3, "chyba v syntaxy (radek 4)"]],
  },
  {
    name: "the full stop missing: just after the last token, not at the end of the file",
    source: "var i: integer;\nbegin\n  i := 1\nend\n\n",
    diagnostics: [[3, 3, 3, 3, "ocekavam . (radek 6)"]],
  },
  {
    name: "comments alone: no token, so where the file ends",
    source: "{ only\n  a comment }\n",
    diagnostics: [[2, 0, 2, 0, "prazdny soubor"]],
  },
  {
    name: "an undeclared name after a character of two bytes",
    source: "var i: integer;\nbegin\n  writeln('\u017e', x)\nend.\n",
    diagnostics: [[2, 16, 2, 17, "identifikator x: neni deklarovan"]],
  },
  {
    name: "a letter of two bytes outside a string: the scanner stops at its first byte, the range is the letter",
    source: "begin\n  writeln(\u017e)\nend.\n",
    diagnostics: [[1, 10, 1, 12, "chyba v syntaxy (radek 2)"]],
  },
  {
    name: "div is a name",
    source: "var i: integer;\nbegin\n  i := 1 div 0\nend.\n",
    diagnostics: [[2, 9, 2, 12, "ocekavam end (radek 3)"]],
  },
  {
    name: "a sound program has none; hover on the statement shows its code",
    source: "var i, s: integer;\nbegin\n  s := 0;\n  for i := 1 to 3 do\n    s := s + i\nend.\n",
    clean: true,
    hover: [4, 7],
    diagnostics: [],
    hoverHas: ["TA  1", "ST"],
  },
  {
    name: "hover on a statement's first word, a variable: the variable and the statement's code",
    source: "var a, b: integer;\nbegin\n  a := 2;\n  b := a * 3 + 1\nend.\n",
    clean: true,
    hover: [3, 2],
    diagnostics: [],
    hoverHas: ["**b**: integer, address 1", "TA  1", "BOP 0 (Plus)", "ST"],
  },
  {
    name: "hover on an expression shows the code of its words alone",
    source: "var a, b: integer;\nbegin\n  a := 2;\n  b := a * 3 + 1\nend.\n",
    clean: true,
    hover: [3, 9],
    diagnostics: [],
    hoverHas: ["TA  0", "DR", "TC  3", "BOP 2 (Times)"],
    hoverLacks: ["TC  1", "ST"],
  },
  {
    name: "pelunk.bits 16: the code of the width",
    source: "var i: integer;\nbegin\n  i := 40000\nend.\n",
    clean: true,
    bits: 16,
    hover: [2, 8],
    diagnostics: [],
    hoverHas: ["TC  -25536"],
  },
  {
    name: "rename: every use and the declaration, in any case",
    source: "var n, m: integer;\nbegin\n  read(N);\n  m := n + 1;\n  writeln(m, n)\nend.\n",
    clean: true,
    rename: [3, 7],
    newName: "count",
    diagnostics: [],
    lines: ["var count, m: integer;", "begin", "  read(count);", "  m := count + 1;", "  writeln(m, count)", "end."],
  },
];

test("pelunk-lsp in Neovim's client", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-lsp-"));
  try {
    const asked = cases.map((c, i) => {
      const file = path.join(dir, `case${i}.pas`);
      fs.writeFileSync(file, c.source);
      return { file, clean: !!c.clean, bits: c.bits, hover: c.hover, rename: c.rename, newName: c.newName };
    });
    fs.writeFileSync(path.join(dir, "cases.json"), JSON.stringify(asked));
    const results = path.join(dir, "results.json");
    execFileSync(
      "nvim",
      ["--headless", "--clean", "-n", "-u", "NONE", "-c", `luafile ${path.join(here, "lsp/client.lua")}`],
      {
        env: {
          ...process.env,
          PELUNK_LSP: server,
          PELUNK_CASES: path.join(dir, "cases.json"),
          PELUNK_RESULTS: results,
        },
        stdio: ["ignore", "inherit", "inherit"],
        timeout: 120000,
      },
    );
    const got = JSON.parse(fs.readFileSync(results, "utf8"));
    cases.forEach((c, i) => {
      const g = got[i];
      assert.deepEqual(g.diagnostics ?? [], c.diagnostics, c.name);
      for (const s of c.hoverHas ?? []) assert.ok(g.hover?.includes(s), `${c.name}: ${s} in ${g.hover}`);
      for (const s of c.hoverLacks ?? []) assert.ok(!g.hover.includes(s), `${c.name}: no ${s} in ${g.hover}`);
      if (c.lines) assert.deepEqual(g.lines, c.lines, c.name);
    });
    // Every file is as the test wrote it: the server writes none.
    cases.forEach((c, i) => assert.equal(fs.readFileSync(path.join(dir, `case${i}.pas`), "utf8"), c.source));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
