// Quick saves of a large local project, timed in one run against JSON.stringify of the same record.
// Budgets: a quick save with nothing changed serialises nothing and writes nothing; a quick save with
// one changed page holds the page's thread for at most 0.15 times as long as JSON.stringify of the
// record, and the file it writes is byte for byte serializeNodes of the record.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { reactive } from 'vue';
import type { ProjectFile, ProjectRecord, UserProjectSettings } from '../../ui/lib/types';
import { createDocumentNode, serializeNodes } from '../../ui/lib/pageTree';
import { createFilesState } from '../../ui/stores/files/state';
import { createFilesReadActions } from '../../ui/stores/files/read';
import { createTreeOperations } from '../../ui/stores/files/operations';
import { createFilesLifecycle } from '../../ui/stores/files/lifecycle';

const PAGES = 2000;
const ROUNDS = 25;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function paragraphText(i: number): string {
  const words = ['harbour', 'night', 'letter', 'storm', 'quiet', 'road', 'window', 'river'];
  let text = '';
  while (text.length < 5100) text += `<p>${words[i % 8]} ${'lorem ipsum dolor sit amet '.repeat(6)}${i}</p>`;
  return text;
}

// 20 chapters of 99 scenes each, plus their parents: 2,000 pages of about 5 KB.
function records(): ProjectFile[] {
  const list: ProjectFile[] = [];
  for (let c = 0; c < 20 && list.length < PAGES; c++) {
    const chapter = createDocumentNode(`Chapter ${c + 1}`);
    chapter.order = c;
    chapter.content = paragraphText(c);
    list.push(chapter);
    for (let s = 0; s < 99 && list.length < PAGES; s++) {
      const scene = createDocumentNode(`Scene ${c + 1}.${s + 1}`);
      scene.parentId = chapter.id;
      scene.order = s;
      scene.content = paragraphText(c * 100 + s);
      scene.labels = [{ label: 'Draft', color: 'red' }];
      list.push(scene);
    }
  }
  return list;
}

const settingsBlob = {
  etag: 'e1',
  prompts: Array.from({ length: 60 }, (_, i) => ({ id: `p${i}`, title: `Prompt ${i}`, userPrompt: 'Rewrite $selection. '.repeat(10) })),
  models: Array.from({ length: 20 }, (_, i) => ({ id: `m${i}`, name: `Model ${i}`, type: 'cloud' })),
} as unknown as UserProjectSettings;

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-bench-'));
  const file = path.join(dir, 'project.tolva');
  let writes = 0;
  let diskTime = 0;
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);
  const ops = createTreeOperations(state, read, {
    notify: () => {},
    saveProjectFiles: async () => undefined,
    defaultFileTemplate: () => null,
    armLeaveGuard: () => {},
    now: () => Date.now(),
  });
  const life = createFilesLifecycle(state, {
    prompts: {
      restoreDefaultSettings: () => {},
      applySettings: () => {},
      getUserProjectSettings: (withoutEtag = false) => {
        const { etag, ...rest } = settingsBlob as unknown as Record<string, unknown>;
        return (withoutEtag ? rest : { etag, ...rest }) as unknown as UserProjectSettings;
      },
      addContextType: () => {},
    },
    notify: () => {},
    desktop: () => true,
    pickOpenPath: async () => file,
    pickSavePath: async () => file,
    readTextFileAt: async (p) => fs.readFileSync(p, 'utf8'),
    // the page's part of a write is the UTF-8 encoding (the desktop bridge sends bytes); the file
    // system write itself runs in the shell, off the page's thread, and is timed apart
    writeTextFileAt: async (p, text) => {
      writes++;
      const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
      const t = performance.now();
      await fs.promises.writeFile(p, bytes);
      diskTime += performance.now() - t;
    },
    downloadText: () => {},
    pickTextFile: async () => null,
    storage: { get: () => null, set: () => {} },
    history: { replace: () => {}, push: () => {} },
    signedIn: () => false,
    fetchCloudProject: async () => {
      throw new Error('local only');
    },
    cleanupOldDeletedFiles: ops.cleanupOldDeletedFiles,
    ensureTrashBinExists: ops.ensureTrashBinExists,
    getDirtyFiles: read.getDirtyFiles,
    getFile: read.getFile,
  });

  const source: ProjectRecord = {
    projectName: 'Bench',
    projectId: 'bench-1',
    data: { etag: null, projectId: 'bench-1', projectName: 'Bench', projectSettings: { syncToCloud: false }, projectType: 'story', files: records(), variables: [{ title: 'WritingStyle', value: 'Plain.' }] },
    userSettings: settingsBlob,
  };
  fs.writeFileSync(file, JSON.stringify(source));
  await life.loadDataFile(file);
  await life.saveProjectDataToLocalFile(); // the first write fills the kept page texts
  const size = fs.statSync(file).size;
  const pages = read.getDirtyFiles().length === 0 ? (read.queryFiles(() => true, state.files, true) as ProjectFile[]) : [];

  const idle: number[] = [];
  const before = writes;
  for (let i = 0; i < ROUNDS; i++) {
    const t = performance.now();
    await life.quickSaveLocalProject();
    idle.push(performance.now() - t);
  }
  const idleWrites = writes - before;

  const changed: number[] = [];
  const withDisk: number[] = [];
  const plain: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const page = pages[(i * 97) % pages.length];
    page.content += `<p>edit ${i}</p>`;
    ops.setDirty(page);
    diskTime = 0;
    let t = performance.now();
    await life.quickSaveLocalProject();
    const total = performance.now() - t;
    changed.push(total - diskTime);
    withDisk.push(total);
    // the same record as plain data (the in-memory one links parents and children both ways)
    const record = JSON.parse(serializeNodes(life.getProject())) as ProjectRecord;
    t = performance.now();
    JSON.stringify(record);
    plain.push(performance.now() - t);
  }
  const written = fs.readFileSync(file);
  const identical = Buffer.compare(written, Buffer.from(serializeNodes(life.getProject()), 'utf8')) === 0;
  const reread = JSON.parse(written.toString('utf8')) as ProjectRecord;
  fs.rmSync(dir, { recursive: true, force: true });

  const ratio = median(changed) / median(plain);
  console.log(`project: ${pages.length} pages, file ${(size / 1e6).toFixed(1)} MB`);
  console.log(`quick save, nothing changed: median ${median(idle).toFixed(3)} ms, writes ${idleWrites} (budget: no write, no serialisation of the record)`);
  console.log(`quick save, one page changed (page's thread: serialise + encode): median ${median(changed).toFixed(1)} ms`);
  console.log(`  with the file system write: median ${median(withDisk).toFixed(1)} ms`);
  console.log(`JSON.stringify of the same record:               median ${median(plain).toFixed(1)} ms`);
  console.log(`ratio ${ratio.toFixed(2)}x (budget: at most 0.15x)`);
  console.log(`file identical to serializeNodes of the record: ${identical ? 'yes' : 'NO'}`);
  const ok = idleWrites === 0 && ratio <= 0.15 && identical && reread.data.files!.length === pages.length;
  console.log(ok ? 'within budget' : 'OVER BUDGET');
  if (!ok) process.exitCode = 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
