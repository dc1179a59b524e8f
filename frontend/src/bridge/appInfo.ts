// Loaded on demand by the title bar: the application information calls.
export { appVersion } from './shell';
