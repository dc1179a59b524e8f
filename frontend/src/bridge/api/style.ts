import { invokeCommand as call } from '../invoke';

export interface StyleRow {
  id: string;
  name: string;
  prompt: string;
  /** The empty text when the style has no preview. */
  image_url: string;
}

export const styleApi = {
  stylesList: () => call<StyleRow[]>('styles_list'),
  /** Refreshes the catalogue from the cloud when it can; always answers with the local catalogue. */
  stylesSync: () => call<StyleRow[]>('styles_sync'),
};
