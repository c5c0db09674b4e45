import type { ConstructedPrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { EngineCall, EngineDeps } from './context';
import { chooseEngine } from './choice';
import { abortError, errorText, isAbortError } from './clientOptions';
import {
  ABORTED_BEFORE_START,
  GUEST_ERROR,
  NO_ENGINE_ERROR,
  NO_ENGINE_MESSAGE,
  guestNotice,
  negativeNotice,
} from './notices';
import { runCloudEngine } from './cloud';
import { runLmStudioEngine, runOpenAiEngine } from './openaiCompat';
import { runAnthropicEngine } from './anthropic';
import { runOllamaEngine } from './ollama';
import { runDallEEngine, runStableDiffusionEngine } from './images';

const TEXT_ENGINES = new Set(['cloud', 'lmstudio', 'client-openai', 'client-anthropic', 'client-ollama']);

/**
 * Sends a constructed prompt to the engine that serves its model and streams the answer into
 * the live result. Resolves with the result, rejects with the failure (an abort always rejects
 * with an error named "AbortError", whatever the client library threw).
 */
export async function executeConstructedPrompt(
  request: PromptRequest,
  result: PromptResultRecord,
  constructed: ConstructedPrompt,
  deps: EngineDeps,
): Promise<PromptResultRecord> {
  const controller = request.abortController ?? result.abortController ?? new AbortController();
  request.abortController = controller;
  result.abortController = controller;
  result.model = constructed.model;
  result.temperature = constructed.temperature;
  result.reasoningEffort = constructed.reasoningEffort;
  result.executedTextMessages = constructed.textMessages.map((m) => ({ ...m }));

  const end = () => {
    result.isGenerating = false;
  };

  if (controller.signal.aborted) {
    result.waitingForResponse = false;
    end();
    throw abortError(ABORTED_BEFORE_START);
  }

  if (request.prompt.promptStyle === 'brainstorm-ui' && !request.executeCustomPromptUi) {
    deps.openPromptUiDialog(result);
    result.waitingForResponse = false;
    end();
    return result;
  }

  let choice;
  try {
    choice = await chooseEngine(constructed.model, deps, deps.urls);
  } catch (err) {
    end();
    throw err;
  }
  if (!choice) {
    deps.notify(negativeNotice(NO_ENGINE_MESSAGE));
    result.error = NO_ENGINE_ERROR;
    result.waitingForResponse = false;
    end();
    throw new Error(NO_ENGINE_ERROR);
  }
  if (choice.engine === 'cloud' && deps.isGuest()) {
    deps.notify(guestNotice(deps.openApiKeysSettings));
    result.error = GUEST_ERROR;
    result.waitingForResponse = false;
    end();
    return result;
  }

  const call: EngineCall = { request, result, constructed, signal: controller.signal, controller, deps };
  try {
    switch (choice.engine) {
      case 'cloud':
        await runCloudEngine(call);
        break;
      case 'lmstudio':
        await runLmStudioEngine(call);
        break;
      case 'client-openai':
        await runOpenAiEngine(call, choice.apiKey, choice.baseURL);
        break;
      case 'client-anthropic':
        await runAnthropicEngine(call, choice.apiKey, choice.baseURL);
        break;
      case 'client-ollama':
        await runOllamaEngine(call);
        break;
      case 'client-dall-e':
        await runDallEEngine(call);
        break;
      case 'automatic1111-sd':
        await runStableDiffusionEngine(call);
        break;
    }
    if (controller.signal.aborted) throw abortError();
    return result;
  } catch (err) {
    const aborted = isAbortError(err, controller.signal);
    const failure = aborted ? abortError() : err;
    const secret = 'apiKey' in choice ? choice.apiKey : null;
    const text = errorText(failure, [secret]);
    result.waitingForResponse = false;
    if (call.entry) call.entry.error = text;
    // a stop is the writer's choice, not a failure to show on the result
    if (!aborted) result.error = result.error ?? text;
    if (TEXT_ENGINES.has(choice.engine)) {
      request.onOutput?.(result.text, null, true, true, request, result);
    }
    throw failure;
  } finally {
    end();
  }
}
