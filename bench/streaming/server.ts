// The provider stand-ins in their own process, so the benchmark's main thread reads only the client side.
import { startProviders } from '../../stand-ins/providers/index.ts';

const providers = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
process.stdout.write(JSON.stringify({ lmStudioUrl: providers.lmStudioUrl }) + '\n');
const stop = () => void providers.close().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
