// ESLint for the page (a browser and its worker) and the Node scripts beside it; the
// layout is Prettier's (.prettierrc.json), so ESLint checks only what the code means.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  { files: ["src/**/*.js"], languageOptions: { globals: { ...globals.browser, ...globals.worker } } },
  { files: ["*.mjs", "*.js", "runner/**", "test/**"], languageOptions: { globals: globals.node } },
  // The browser tests hand functions to the page, which run there.
  { files: ["test/browser*.mjs"], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  { rules: { "no-unused-vars": ["error", { args: "after-used", caughtErrors: "none" }] } },
];
