import { invokeCommand as call } from '../invoke';
import type { ShotDTO } from './shot';

export interface TitleCandidate {
  title: string;
  logline: string;
}

export interface AssetSuggestion {
  desc_prompt: string;
  /** Characters only. */
  persona_prompt?: string;
}

export interface EpisodeDraft {
  title: string;
  logline: string;
  recap: string;
  script: string;
}

export interface ReviewIssue {
  category: string;
  severity: string;
  title: string;
  detail: string;
  suggestion: string;
}

export interface ReviewResult {
  summary: string;
  issues: ReviewIssue[];
  revised: string;
}

/** Writing, reviewing and splitting with the language model. */
export const aiApi = {
  aiSuggestProject: (keywords: string, genre?: string) => call<TitleCandidate[]>('ai_suggest_project', { keywords, genre }),
  assetAiSuggest: (projectId: string, kind: string, name?: string, hint?: string) =>
    call<AssetSuggestion>('asset_ai_suggest', { projectId, kind, name, hint }),
  episodeAiWriteScript: (episodeId: string, instruction?: string) => call<string>('episode_ai_write_script', { episodeId, instruction }),
  episodeAiWriteFull: (episodeId: string, instruction?: string) => call<EpisodeDraft>('episode_ai_write_full', { episodeId, instruction }),
  episodeAiPrevRecap: (episodeId: string) => call<string>('episode_ai_prev_recap', { episodeId }),
  episodeAiReview: (episodeId: string) => call<ReviewResult>('episode_ai_review', { episodeId }),
  shotAiReview: (shotId: string) => call<ReviewResult>('shot_ai_review', { shotId }),
  episodeAiRecap: (episodeId: string) => call<string>('episode_ai_recap', { episodeId }),
  episodeSplitShots: (episodeId: string) => call<ShotDTO[]>('episode_split_shots', { episodeId }),
  shotAiContinue: (episodeId: string) => call<ShotDTO>('shot_ai_continue', { episodeId }),
};
