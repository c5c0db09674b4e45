/** The agent chat's tools whose calls can wait for the writer's approval, in the order shown. */
export const APPROVAL_TOOLS = [
  { name: 'getCurrentDocument', label: 'Get Current Document', description: 'Reads the currently open document', icon: 'mdi-file-document-outline' },
  { name: 'listProjectFiles', label: 'List Project Files', description: 'Browse all files in your project', icon: 'mdi-folder-outline' },
  { name: 'readFile', label: 'Read File', description: 'Read content of specific files', icon: 'mdi-file-eye-outline' },
  { name: 'search', label: 'Search Project', description: 'Search through all project files', icon: 'mdi-magnify' },
  { name: 'getAvailableAIPrompts', label: 'Get Available AI Prompts', description: 'Lists AI prompts that can be executed', icon: 'mdi-lightbulb-outline' },
  { name: 'executeAIPrompt', label: 'Execute AI Prompt', description: 'Run AI prompts to generate content', icon: 'mdi-play-circle-outline' },
  { name: 'getAllContextTypes', label: 'Get Context Types', description: 'Lists available context types', icon: 'mdi-shape-outline' },
  { name: 'setFileSummary', label: 'Set File Summary', description: 'Update file synopsis/summary', icon: 'mdi-file-edit-outline' },
  { name: 'createFile', label: 'Create File', description: 'Create new files in the project', icon: 'mdi-file-plus-outline' },
  { name: 'editDocument', label: 'Edit File', description: 'Modifies a file in the project', icon: 'mdi-file-edit' },
] as const;
