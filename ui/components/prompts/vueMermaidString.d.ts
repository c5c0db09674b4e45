declare module 'vue-mermaid-string' {
  import type { DefineComponent } from 'vue';
  const VueMermaidString: DefineComponent<{ value: string; options?: Record<string, unknown> }>;
  export default VueMermaidString;
}
