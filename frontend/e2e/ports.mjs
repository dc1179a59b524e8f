// Ports for the programs a journey starts, taken from the system: never one assumed free.
import { createServer } from 'node:net';

/** A port of 127.0.0.1 that the system hands out as free now. */
export async function freePort() {
  const server = createServer();
  await new Promise((resolve, reject) => server.once('error', reject).listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/**
 * Holds `port` of 127.0.0.1 as another program would: listens on it, or finds it held already
 * (by another program, which holds it as well). Resolves with the function that lets it go.
 */
export async function holdPort(port) {
  const server = createServer((socket) => socket.destroy());
  const held = await new Promise((resolve, reject) =>
    server
      .once('error', (error) => (error.code === 'EADDRINUSE' ? resolve(false) : reject(error)))
      .listen(port, '127.0.0.1', () => resolve(true)),
  );
  return () => (held ? new Promise((resolve) => server.close(resolve)) : Promise.resolve());
}
