// ESLint for the page (a browser and its worker) and the Node scripts beside it; the
// layout is Prettier's (.prettierrc.json), so ESLint checks only what the code means.
// The packages are in the folder NODE_PATH names (web/CMakeLists.txt installs them there),
// which only require reads.
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const js = require("@eslint/js");
const globals = require("globals");

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  { files: ["src/**/*.js"], languageOptions: { globals: { ...globals.browser, ...globals.worker } } },
  { files: ["*.mjs", "*.js", "runner/**", "test/**", "lsp/**", "dap/**"], languageOptions: { globals: globals.node } },
  // The browser tests hand functions to the page, which run there.
  { files: ["test/browser*.mjs"], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  { rules: { "no-unused-vars": ["error", { args: "after-used", caughtErrors: "none" }] } },
];
