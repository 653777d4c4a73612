// web/build.mjs
// Builds the page as one file that needs nothing else at run time:
//   node web/build.mjs CORE_JS OUT_DIR
// CORE_JS is the core built by web/CMakeLists.txt (its wasm inside it). The
// worker's modules are bundled with fflate and the shipped settings library
// (cfg/*.cfg, as module "tonewarp:library") into one classic script, behind
// the core's script; that script goes into the page's bundle as text
// ("tonewarp:worker-source"), from which the page starts the worker as a
// Blob; so do the synthesizer's two scripts ("tonewarp:synthesizer"). The
// page's bundle and its style sheet are put inline into OUT_DIR/index.html:
// module scripts, workers and fetches from file:// are refused by browsers,
// inline scripts and Blob workers are not. The licences of the npm packages
// go at the page's end. Prints the sizes, raw and compressed.
import { build, transform } from "esbuild";
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, gzipSync, constants } from "node:zlib";

const [coreFile, outDir] = process.argv.slice(2);
if (!coreFile || !outDir) {
  console.error("usage: node web/build.mjs CORE_JS OUT_DIR");
  process.exit(64);
}
const webDir = dirname(fileURLToPath(import.meta.url));
const cfgDir = resolve(webDir, "..", "cfg");

// A module made here, under a name of its own.
function virtualModules(modules) {
  return {
    name: "virtual-modules",
    setup(builder) {
      builder.onResolve({ filter: /^tonewarp:/ }, (args) => ({ path: args.path, namespace: "tonewarp" }));
      builder.onLoad({ filter: /.*/, namespace: "tonewarp" }, (args) => ({ contents: modules[args.path], loader: "js" }));
    },
  };
}

async function bundle(entry, modules) {
  const result = await build({
    entryPoints: [join(webDir, entry)],
    bundle: true,
    format: "iife",
    minify: true,
    target: "es2020",
    write: false,
    legalComments: "none",
    plugins: [virtualModules(modules)],
  });
  return result.outputFiles[0].text;
}

// Text that goes inside <script>...</script> must not end it early.
function scriptText(code) {
  return code.replaceAll("</script", "<\\/script").replaceAll("<!--", "<\\!--");
}

const library = {};
for (const name of readdirSync(cfgDir).filter((n) => n.endsWith(".cfg")).sort()) {
  // The shipped files are ASCII: each byte is one character of the string.
  library[name] = readFileSync(join(cfgDir, name), "latin1");
}
const core = readFileSync(coreFile, "utf8");
const worker = await bundle("worker.js", { "tonewarp:library": `export const library = ${JSON.stringify(library)};` });
const workerSource = `${core}\n${worker}`;
// The synthesizer for listening: its main part and its audio worklet, as text
// that the page runs only when asked (listen.js).
const synthesizer = await bundle("synth_entry.js", {});
const processor = readFileSync(join(webDir, "node_modules/spessasynth_lib/dist/spessasynth_processor.min.js"), "utf8");
const app = await bundle("app.js", {
  "tonewarp:worker-source": `export default ${JSON.stringify(workerSource)};`,
  "tonewarp:synthesizer": `export const synthesizerSource = ${JSON.stringify(synthesizer)};
                           export const processorSource = ${JSON.stringify(processor)};`,
});
// The licences of the npm packages in the page, at its end, as plain text.
const licensed = ["fflate", "spessasynth_lib", "spessasynth_core", "stb-vorbis"];
const licences = licensed
  .map((name) => `${name}:\n${readFileSync(join(webDir, "node_modules", name, "LICENSE"), "utf8")}`)
  .join("\n\n");
const css = (await transform(readFileSync(join(webDir, "style.css"), "utf8"), { loader: "css", minify: true })).code;

let html = readFileSync(join(webDir, "index.html"), "utf8");
const styleTag = '<link rel="stylesheet" href="style.css">';
const scriptTag = '<script type="module" src="app.js"></script>';
if (!html.includes(styleTag) || !html.includes(scriptTag)) throw new Error("index.html lacks its style or script tag");
html = html
  .replace(styleTag, () => `<style>${css}</style>`)
  .replace(scriptTag, () => `<script>${scriptText(app)}</script>`)
  .replace("</body>", () => `<script type="text/plain" id="licences">\n${scriptText(licences)}</script>\n</body>`);

mkdirSync(outDir, { recursive: true });
const out = join(outDir, "index.html");
writeFileSync(out, html);
const bytes = Buffer.from(html);
const gzip = gzipSync(bytes, { level: 9 }).length;
const brotli = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;
console.log(`${out}: ${kb(bytes.length)}, ${kb(gzip)} gzip -9, ${kb(brotli)} brotli`);
const pageCode = app.length - JSON.stringify(workerSource).length - JSON.stringify(synthesizer).length -
                 JSON.stringify(processor).length;
console.log(`  of it: core ${kb(core.length)}, settings library ${kb(JSON.stringify(library).length)}, ` +
            `worker code ${kb(worker.length - JSON.stringify(library).length)}, synthesizer ` +
            `${kb(synthesizer.length + processor.length)}, page code ${kb(pageCode)}, style ${kb(css.length)}`);
