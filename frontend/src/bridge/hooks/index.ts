// Data hooks that several screens share; a screen keeps its own beside it.
export { useAssetCommand, useAssets } from './asset';
export { forgetAccount, useAuthStatus, useEstimate } from './auth';
export { useEpisodes } from './episode';
export { useMediaReady } from './media';
export { useProject, useProjects } from './project';
export { useAiModels, useSettings } from './settings';
export { useTaskStats } from './task';
export { useVoices } from './voice';
