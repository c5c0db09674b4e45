// Inline marks that show which paragraphs an agent is working on. They live in the editor state
// only: published through transaction metadata, never part of the content or the undo history.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export interface AgentDecorationOptions {
  pendingClass: string;
  processingClass: string;
  streamingClass: string;
  awaitingConfirmationClass: string;
}

export const agentDecorationKey = new PluginKey<DecorationSet>('agentDecoration');

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    agentDecoration: {
      addAgentDecoration: (from: number, to: number, status?: string) => ReturnType;
      updateAgentDecoration: (from: number, to: number, status: string) => ReturnType;
      removeAgentDecoration: (from: number, to: number) => ReturnType;
      clearAllAgentDecorations: () => ReturnType;
    };
  }
}

export function statusClass(options: AgentDecorationOptions, status: string): string {
  switch (status) {
    case 'processing':
      return options.processingClass;
    case 'streaming':
      return options.streamingClass;
    case 'awaiting_confirmation':
      return options.awaitingConfirmationClass;
    default:
      return options.pendingClass;
  }
}

function currentSet(state: EditorState): DecorationSet {
  return agentDecorationKey.getState(state) ?? DecorationSet.empty;
}

function without(set: DecorationSet, from: number, to: number): DecorationSet {
  return set.remove(set.find(from, to));
}

function publish(tr: Transaction, decorationSet: DecorationSet): Transaction {
  return tr.setMeta(agentDecorationKey, { type: 'set', decorationSet }).setMeta('addToHistory', false);
}

export const AgentDecoration = Extension.create<AgentDecorationOptions>({
  name: 'agentDecoration',

  addOptions() {
    return {
      pendingClass: 'agent-pending',
      processingClass: 'agent-processing',
      streamingClass: 'agent-streaming',
      awaitingConfirmationClass: 'agent-awaiting-confirmation',
    };
  },

  addCommands() {
    const decorate = (from: number, to: number, status: string) =>
      Decoration.inline(from, to, {
        class: statusClass(this.options, status),
        'data-agent-status': status,
      });
    return {
      addAgentDecoration:
        (from, to, status = 'pending') =>
        ({ state, tr, dispatch }) => {
          if (dispatch) publish(tr, currentSet(state).add(tr.doc, [decorate(from, to, status)]));
          return true;
        },
      updateAgentDecoration:
        (from, to, status) =>
        ({ state, tr, dispatch }) => {
          if (dispatch) {
            const next = without(currentSet(state), from, to).add(tr.doc, [decorate(from, to, status)]);
            publish(tr, next);
          }
          return true;
        },
      removeAgentDecoration:
        (from, to) =>
        ({ state, tr, dispatch }) => {
          if (dispatch) publish(tr, without(currentSet(state), from, to));
          return true;
        },
      clearAllAgentDecorations:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) publish(tr, DecorationSet.empty);
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: agentDecorationKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, set) {
            const meta = tr.getMeta(agentDecorationKey) as
              | { type: 'set'; decorationSet: DecorationSet }
              | undefined;
            if (meta?.type === 'set') return meta.decorationSet;
            return set.map(tr.mapping, tr.doc);
          },
        },
        props: {
          decorations: (state) => agentDecorationKey.getState(state),
        },
      }),
    ];
  },
});
