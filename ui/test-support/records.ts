// Records for tests that set only the fields their case reads: the store's and the engine's
// records are one type, and a fixture need not fill every field the editors keep.
import type { EngineModel, EnginePrompt, PromptAgent } from '../lib/prompt/records';

export type Sketch<T> = T extends (infer U)[] ? Sketch<U>[] : T extends object ? { [K in keyof T]?: Sketch<T[K]> } : T;

/** The sketch stands for the whole record; what it leaves out is absent, as in an old file. */
export const sketch = <T>(fields: Sketch<T>): T => fields as unknown as T;

export const promptSketch = (fields: Sketch<EnginePrompt>) => sketch<EnginePrompt>(fields);
export const modelSketch = (fields: Sketch<EngineModel>) => sketch<EngineModel>(fields);
export const agentSketch = (fields: Sketch<PromptAgent>) => sketch<PromptAgent>(fields);
