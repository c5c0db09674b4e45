// Ports for a test of a store that reaches nothing outside it: the parts are empty, so a test
// that does reach one fails at that call.
import type { FilesPorts } from '../stores/files.ports';

export function isolatedFilesPorts(): FilesPorts {
  return {
    treeOperations: () => ({}) as ReturnType<FilesPorts['treeOperations']>,
    lifecycle: () => ({}) as ReturnType<FilesPorts['lifecycle']>,
    cloud: () => ({}) as ReturnType<FilesPorts['cloud']>,
    importPacks: () => Promise.reject(new Error('this test imports no packs')),
  };
}
