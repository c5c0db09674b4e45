// The agent chat takes a card's text through this seam once it exists; until then the
// hand-off entries of the cards stay hidden.
import { shallowRef } from 'vue';

export type AgentHandOff = (message: string) => void | Promise<void>;

const handOff = shallowRef<AgentHandOff | null>(null);

export function setAgentHandOff(fn: AgentHandOff | null): void {
  handOff.value = fn;
}

export function useAgentHandOff() {
  return handOff;
}
