import { describe, expect, it } from 'vitest';
import { importCircles, layerViolations, type ImportMap } from './importRules';

const tree = (edges: Record<string, string[]>): ImportMap => new Map(Object.entries(edges));

describe('imports across the floors of ui/', () => {
  it.each([
    ['pure logic that takes a type from a store', { 'ui/lib/agent/labels.ts': ['ui/stores/aiAgent/chat.ts'] }, ['ui/lib/agent/labels.ts → ui/stores/aiAgent/chat.ts']],
    ['a store that opens a view', { 'ui/stores/layout.ts': ['ui/components/account/tour.ts'] }, ['ui/stores/layout.ts → ui/components/account/tour.ts']],
    ['a store module that reaches into boot', { 'ui/stores/files/cloud.ts': ['ui/boot/composition.ts'] }, ['ui/stores/files/cloud.ts → ui/boot/composition.ts']],
    ['a module of one store that imports another store', { 'ui/stores/files/ports.ts': ['ui/stores/prompts.ts'] }, ['ui/stores/files/ports.ts → ui/stores/prompts.ts']],
    ['production code that imports a test helper', { 'ui/components/a/A.vue': ['ui/test-support/world.ts'] }, ['ui/components/a/A.vue → ui/test-support/world.ts']],
    ['a store over its own modules, its ports, lib and services', { 'ui/stores/files.ts': ['ui/stores/files/state.ts', 'ui/stores/files.ports.ts', 'ui/lib/types.ts', 'ui/services/backend.ts'] }, []],
    ['views and boot over the stores', { 'ui/components/a/A.vue': ['ui/stores/files.ts'], 'ui/boot/composition.ts': ['ui/stores/files.ports.ts', 'ui/components/files/dialog.ts'] }, []],
    ['a test with the real collaborators of what it tests', { 'ui/stores/files/store.test.ts': ['ui/stores/prompts.ts', 'ui/test-support/world.ts', 'ui/boot/composition.ts'] }, []],
  ])('%s', (_what, edges, expected) => {
    expect(layerViolations(tree(edges)).map((v) => `${v.file} → ${v.imported}`)).toEqual(expected);
  });
});

describe('circles of imports', () => {
  it.each([
    ['two stores through their port files', { 'ui/stores/a.ts': ['ui/stores/a/ports.ts'], 'ui/stores/a/ports.ts': ['ui/stores/b.ts'], 'ui/stores/b.ts': ['ui/stores/a.ts'] }, [['ui/stores/a.ts', 'ui/stores/a/ports.ts', 'ui/stores/b.ts', 'ui/stores/a.ts']]],
    ['a module that imports itself', { 'ui/lib/x.ts': ['ui/lib/x.ts'] }, [['ui/lib/x.ts', 'ui/lib/x.ts']]],
    ['a store and a view', { 'ui/stores/layout.ts': ['ui/components/tour.ts'], 'ui/components/tour.ts': ['ui/stores/layout.ts'] }, [['ui/components/tour.ts', 'ui/stores/layout.ts', 'ui/components/tour.ts']]],
    ['views of one folder that show each other again', { 'ui/components/p/A.vue': ['ui/components/p/B.vue'], 'ui/components/p/B.vue': ['ui/components/p/A.vue', 'ui/components/p/B.vue'] }, []],
    ['a chain without a circle', { 'ui/a.ts': ['ui/b.ts'], 'ui/b.ts': ['ui/c.ts'], 'ui/c.ts': [] }, []],
  ])('%s', (_what, edges, expected) => {
    expect(importCircles(tree(edges))).toEqual(expected);
  });
});
