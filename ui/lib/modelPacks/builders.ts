import { lmStudioTemplate, ollamaTemplate, openRouterTemplate, type LocalServerUrls, type ModelPackTemplate } from './templates';

export interface OpenRouterModelInfo {
  id: string;
  name: string;
  description: string;
  context_length: number;
}

/** A deep copy of the template made through its JSON text with every "[model]" replaced. */
function fill(template: ModelPackTemplate, modelId: string): ModelPackTemplate {
  // JSON.stringify keeps the id's characters escaped, so a quote in an id cannot break the text.
  const id = JSON.stringify(modelId).slice(1, -1);
  return JSON.parse(JSON.stringify(template).split('[model]').join(id)) as ModelPackTemplate;
}

export function buildOllamaModelPack(modelId: string, modelName: string, urls: LocalServerUrls): ModelPackTemplate {
  const pack = fill(ollamaTemplate(urls), modelId);
  Object.assign(pack.models[0], { modelName, name: modelId });
  return pack;
}

export function buildLmStudioModelPack(modelId: string, modelName: string, urls: LocalServerUrls): ModelPackTemplate {
  const pack = fill(lmStudioTemplate(urls), modelId);
  Object.assign(pack.models[0], { modelName, name: modelId });
  return pack;
}

/** The id the marketplace gives an LM Studio model: its first two "/"-separated parts. */
export function lmStudioPackId(lmStudioModelId: string): string {
  return lmStudioModelId.split('/').slice(0, 2).join('/');
}

export function buildOpenRouterModelPack(info: OpenRouterModelInfo): ModelPackTemplate {
  const pack = fill(openRouterTemplate(), info.id);
  Object.assign(pack.models[0], {
    modelName: info.id,
    name: info.name,
    contextSize: info.context_length,
    description: info.description,
  });
  return pack;
}
