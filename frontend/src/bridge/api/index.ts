// One module per native command group; each wrapper is exactly one command call.
export { aiApi } from './ai';
export { assetApi } from './asset';
export { authApi } from './auth';
export { billingApi } from './billing';
export { editApi } from './edit';
export { episodeApi } from './episode';
export { exportApi } from './export';
export { mcpApi } from './mcp';
export { projectApi } from './project';
export { settingsApi } from './settings';
export { shotApi } from './shot';
export { styleApi } from './style';
export { takeApi } from './take';
export { taskApi } from './task';
export { voiceApi } from './voice';
