// `npm run lint` runs this: the imports of every TypeScript and Vue file under ui/ (static,
// dynamic and type-only alike), checked for circles and for imports across the floors.
// Each finding is one line naming the importing file and what it imports.
import { readFileSync, readdirSync, existsSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { importCircles, layerViolations, type ImportMap } from './importRules';

const root = fileURLToPath(new URL('..', import.meta.url));
const SOURCE = /\.(ts|vue)$/;

function sourceFiles(folder: string): string[] {
  return readdirSync(join(root, folder), { recursive: true, encoding: 'utf8' })
    .map((file) => join(folder, file))
    .filter((file) => SOURCE.test(file) && !file.endsWith('.d.ts'))
    .sort();
}

function scriptText(file: string, text: string): string {
  if (!file.endsWith('.vue')) return text;
  return [...text.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)].map((match) => match[1]).join('\n');
}

// relative and `src/` paths to a file of the repository; packages are left out
function resolveImport(from: string, specifier: string): string | null {
  let base: string;
  if (specifier.startsWith('.')) base = resolve(root, dirname(from), specifier);
  else if (specifier.startsWith('src/')) base = resolve(root, 'ui', specifier.slice(4));
  else return null;
  const candidates = [base, `${base}.ts`, `${base}.vue`, join(base, 'index.ts')];
  const found = candidates.find((candidate) => existsSync(candidate) && statSync(candidate).isFile());
  return relative(root, found ?? base);
}

export function readImports(files: string[]): ImportMap {
  const imports: ImportMap = new Map();
  for (const file of files) {
    const info = ts.preProcessFile(scriptText(file, readFileSync(join(root, file), 'utf8')), true, true);
    const targets = info.importedFiles
      .map((entry) => resolveImport(file, entry.fileName))
      .filter((target): target is string => target !== null);
    imports.set(file, [...new Set(targets)]);
  }
  return imports;
}

const imports = readImports(sourceFiles('ui'));
const problems = [
  ...layerViolations(imports).map((v) => `${v.file}: imports ${v.imported} — ${v.rule}`),
  ...importCircles(imports).map((circle) => `${circle[0]}: circle of imports ${circle.join(' → ')}`),
];
for (const line of problems) console.error(line);
if (problems.length) {
  console.error(`[imports] ${problems.length} import problem(s) under ui/`);
  process.exit(1);
}
