// The records of every command group, for code that needs the types without the wrappers.
export type * from './api/ai';
export type * from './api/asset';
export type * from './api/auth';
export type * from './api/billing';
export type * from './api/edit';
export type * from './api/episode';
export type * from './api/export';
export type * from './api/mcp';
export type * from './api/project';
export type * from './api/settings';
export type * from './api/shot';
export type * from './api/style';
export type * from './api/take';
export type * from './api/task';
export type * from './api/voice';
export type { JsonValue } from './invoke';
export type * from './api/listRow';
