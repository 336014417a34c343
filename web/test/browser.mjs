// Debian's Chromium under playwright-core: nothing downloaded, a fresh profile each time.
// playwright-core is in the folder NODE_PATH names (web/CMakeLists.txt installs it there).
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

const { chromium } = createRequire(import.meta.url)("playwright-core");

export const CHROMIUM = process.env.PELUNK_CHROMIUM ?? "/usr/bin/chromium";

// Resolves to {context, close()}: a browser context of its own profile.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-chromium-"));
  const args = [
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args,
    viewport: { width: 1600, height: 1000 },
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
