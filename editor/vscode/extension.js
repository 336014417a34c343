// The VS Code extension: the language server and the debug adapter from the package itself
// (dist/, with the core's modules in core/), run by VS Code's own Node. The listing of the
// code lens opens read-only beside the source.
const vscode = require("vscode");
const path = require("node:path");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

const LISTING = "pelunk-listing";
let client;

function activate(context) {
  const dist = (name) => context.asAbsolutePath(path.join("dist", name));
  const listings = new Map(); // listing uri -> text
  const changed = new vscode.EventEmitter();
  context.subscriptions.push(
    vscode.workspace.registerTextDocumentContentProvider(LISTING, {
      onDidChange: changed.event,
      provideTextDocumentContent: (uri) => listings.get(uri.toString()) ?? "",
    }),
  );
  const show = async (result) => {
    if (!result) return;
    const source = vscode.Uri.parse(result.uri);
    const uri = vscode.Uri.from({
      scheme: LISTING,
      path: `${source.path}.lst`,
    });
    listings.set(uri.toString(), result.text);
    changed.fire(uri);
    const document = await vscode.workspace.openTextDocument(uri);
    await vscode.window.showTextDocument(document, {
      viewColumn: vscode.ViewColumn.Beside,
      preview: true,
    });
  };
  // Node's flags and environment of the pelunk-lsp launcher (web/CMakeLists.txt): a small
  // young generation, no optimising compilers, one malloc arena.
  const server = {
    module: dist("pelunk-lsp.mjs"),
    transport: TransportKind.stdio,
    options: {
      execArgv: ["--max-semi-space-size=1", "--liftoff-only", "--no-opt"],
      env: { ...process.env, MALLOC_ARENA_MAX: "1" },
    },
  };
  client = new LanguageClient(
    "pelunk",
    "pelunk",
    { run: server, debug: server },
    {
      documentSelector: [{ language: "pelunk" }],
      synchronize: { configurationSection: "pelunk" },
      initializationOptions: {
        bits: vscode.workspace.getConfiguration("pelunk").get("bits"),
      },
      // The code lens's command: the server gives the listing, shown here; from the palette,
      // with no arguments, the active editor's.
      middleware: {
        executeCommand: async (command, args, next) =>
          show(
            await next(
              command,
              args?.length
                ? args
                : [vscode.window.activeTextEditor?.document.uri.toString()],
            ),
          ),
      },
    },
  );
  client.start();
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory("pelunk", {
      createDebugAdapterDescriptor: () =>
        new vscode.DebugAdapterExecutable(
          process.execPath,
          [dist("pelunk-dap.mjs")],
          {
            env: { ...process.env, ELECTRON_RUN_AS_NODE: "1" },
          },
        ),
    }),
    vscode.debug.registerDebugConfigurationProvider("pelunk", {
      // F5 with no launch.json: this file, stopped at its start.
      resolveDebugConfiguration(folder, config) {
        if (!config.type && !config.request) {
          const editor = vscode.window.activeTextEditor;
          if (editor?.document.languageId !== "pelunk") return config;
          Object.assign(config, {
            type: "pelunk",
            request: "launch",
            name: "pelunk",
            program: "${file}",
            stopOnEntry: true,
          });
        }
        if (config.bits === undefined)
          config.bits = vscode.workspace.getConfiguration("pelunk").get("bits");
        return config;
      },
    }),
  );
}

function deactivate() {
  return client?.stop();
}

module.exports = { activate, deactivate };
