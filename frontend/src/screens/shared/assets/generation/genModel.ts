import type { GenTaskResult } from '../../../../bridge/api/asset';

export type GenKind = 'character' | 'scene' | 'prop';
export type GenMode = 'text' | 'image';
export type Quality = 'standard' | 'hd';

export const QUALITIES: readonly Quality[] = ['standard', 'hd'];
export const COUNTS = [1, 2, 4] as const;
export const POLL_MS = 2500;

export interface SetShot {
  key: string;
  /** The table key of the name shown on the tile; the prompt stays as the model wants it. */
  labelKey: string;
  /** The headshot becomes the character's avatar, not a reference image. */
  avatar?: boolean;
  /** This shot's image becomes the asset's primary reference. */
  primary?: boolean;
  prompt: string;
}

const isGenKind = (kind: string): kind is GenKind => kind === 'character' || kind === 'scene' || kind === 'prop';

/** The step-1 prompt: a half-length portrait, a wide view or a product view built around the description. */
export function basePrompt(kind: string, desc: string): string {
  const d = desc.trim();
  switch (isGenKind(kind) ? kind : 'prop') {
    case 'character':
      return `高清半身定妆照，${d}，影棚柔光，纯色背景，正面站姿，清晰五官，写实`;
    case 'scene':
      return `${d}，主视角全景，高清，光影层次丰富`;
    default:
      return `${d}，主视角，纯色背景，居中，高清产品图`;
  }
}

/** The step-2 set of a kind, in order. */
export function setShots(kind: string, desc: string): SetShot[] {
  const d = desc.trim();
  switch (isGenKind(kind) ? kind : 'prop') {
    case 'character':
      return [
        {
          key: 'avatar',
          labelKey: 'gen.shot.headshot',
          avatar: true,
          prompt: `大头照/面部大特写，与参考图是同一个人、同一张脸，${d}；画面只保留头部到肩膀，脸部占据画面主要面积，突出五官、眼神与皮肤质感细节，正脸平视，居中构图，纯色背景，超高清；不要半身照、不要全身，画面中不出现躯干、手臂和证件带`,
        },
        {
          key: 'full',
          labelKey: 'gen.shot.turnaround',
          primary: true,
          prompt: `全身三视图（正面/侧面/背面并排），完整全身从头到脚，与参考图同一人物，${d}，纯色背景，高清`,
        },
      ];
    case 'scene':
      return [
        { key: 'front', labelKey: 'gen.shot.frontView', primary: true, prompt: `${d}，正面平视机位，完整呈现场景全貌，高清，光影层次丰富` },
      ];
    default:
      return [
        { key: 'front', labelKey: 'gen.shot.front', primary: true, prompt: `${d}，正面视图，纯色背景，居中，高清产品图` },
        {
          key: 'side',
          labelKey: 'gen.shot.side',
          prompt: `与参考图是同一件道具、相同的造型/材质/颜色，${d}；但旋转到正侧面视角，展示侧面轮廓，纯色背景居中，明显区别于正面视图，高清`,
        },
        {
          key: 'angle',
          labelKey: 'gen.shot.topDown',
          prompt: `与参考图是同一件道具、相同的造型/材质/颜色，${d}；但改为 45 度俯视立体视角，展现顶部与侧面，纯色背景居中，明显区别于正面平视，高清`,
        },
      ];
  }
}

/** A step-1 request asks for one image from a reference, else for the chosen count. */
export const requestCount = (mode: GenMode, count: number) => (mode === 'image' ? 1 : count);

export interface PollState {
  done: boolean;
  failed: boolean;
}

/** Whether polling a task can stop: it ended, or it already holds the expected number of images. */
export function pollState(result: GenTaskResult | undefined, expected: number): PollState {
  if (!result) return { done: false, failed: false };
  if (result.status === 'failed' || result.status === 'canceled') return { done: true, failed: true };
  if (result.status === 'succeeded' || result.takes.length >= expected) return { done: true, failed: result.takes.length === 0 };
  return { done: false, failed: false };
}
