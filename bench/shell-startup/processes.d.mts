// Types of what TypeScript imports from processes.mjs.

/** What a process is to its program, from its command line (/proc/PID/cmdline). */
export function roleOf(cmdline: string): 'ui' | 'web' | 'network' | 'gpu' | 'zygote' | 'other';
