export { projectApi } from './project';
export { coreApi } from './core';
export { editApi } from './edit';
export { aiApi } from './ai';
export { exportApi } from './export';
export { voiceApi } from './voice';
