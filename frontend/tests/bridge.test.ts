import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import * as apis from '../src/bridge/api';
import {
  aiApi,
  assetApi,
  authApi,
  billingApi,
  editApi,
  episodeApi,
  exportApi,
  mcpApi,
  projectApi,
  settingsApi,
  shotApi,
  styleApi,
  takeApi,
  taskApi,
  voiceApi,
} from '../src/bridge/api';
import { assetInUse, inUseCount } from '../src/bridge/api/asset';
import { isNoDialogue } from '../src/bridge/api/edit';
import { invokeCommand } from '../src/bridge/invoke';
import { ONCE_COMMANDS, REPEAT_MS } from '../src/bridge/onceCommands';
import { forgetKey, pageKey, takeHandedKey } from '../src/bridge/pageKey';
import {
  asRejection,
  CALL_CUT_OFF,
  CommandRejection,
  NO_PAGE_KEY,
  SERVER_UNREACHABLE,
  SESSION_ENDED,
  SESSION_REFUSED,
} from '../src/bridge/transport';
import { connectionStore } from '../src/stores/connection';
import { toastStore } from '../src/stores/toast';
import { hangUp, json, startLoopback, text, type Answer } from './loopbackServer';

let server: Awaited<ReturnType<typeof startLoopback>>;
const answers = new Map<string, Answer>();

const KEY = 'a1b2c3';

beforeAll(async () => {
  server = await startLoopback((path) => answers.get(path) ?? json(null));
  localStorage.setItem('velmora-key', KEY);
});
afterAll(() => server.close());

/** The page's own asks in the background (the server probe, the event stream), which an earlier case may have left running. */
const background = (path: string) => path === '/ipc/__shell/app_version' || path.startsWith('/events');

/** What `call` sent: the requests that reached the server meanwhile, but for the page's own asks in the background. */
async function sent(call: () => Promise<unknown>) {
  const before = server.received.length;
  await call();
  return server.received.slice(before).filter((request) => !background(request.path));
}

/** The command behind each wrapper of the bridge objects, learnt by calling them one at a time. */
async function commandsOf(objects: object[]): Promise<string[]> {
  const commands: string[] = [];
  for (const wrapper of objects.flatMap((api) => Object.values(api) as ((...a: unknown[]) => Promise<unknown>)[])) {
    const [request] = await sent(() => wrapper('x', 'y', 'z', 'w', 'v'));
    commands.push(request.path.replace('/ipc/', ''));
  }
  return commands;
}

// [call, command, argument object on the wire]
const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ['projectList default', () => projectApi.projectList(), 'project_list', { includeArchived: false }],
  [
    'projectCreate',
    () => projectApi.projectCreate({ title: 'T', aspect_ratio: '16:9' }),
    'project_create',
    { input: { title: 'T', aspect_ratio: '16:9' } },
  ],
  ['projectUpdate', () => projectApi.projectUpdate('p1', { logline: 'L' }), 'project_update', { id: 'p1', patch: { logline: 'L' } }],
  ['projectArchive', () => projectApi.projectArchive('p1', true), 'project_archive', { id: 'p1', archived: true }],
  ['stylesSync', () => styleApi.stylesSync(), 'styles_sync', {}],
  ['assetList without kind', () => assetApi.assetList('p1'), 'asset_list', { projectId: 'p1' }],
  ['assetList with kind', () => assetApi.assetList('p1', 'prop'), 'asset_list', { projectId: 'p1', kind: 'prop' }],
  ['episodeCreate without title', () => episodeApi.episodeCreate('p1'), 'episode_create', { projectId: 'p1' }],
  ['shotCreate', () => shotApi.shotCreate('e1', 2), 'shot_create', { episodeId: 'e1', sceneNo: 2 }],
  [
    'shotSetAssets',
    () => shotApi.shotSetAssets('s1', [{ asset_id: 'a1', variant_key: 'v' }]),
    'shot_set_assets',
    { shotId: 's1', picks: [{ asset_id: 'a1', variant_key: 'v' }] },
  ],
  ['shotGenerate bare', () => shotApi.shotGenerate('s1'), 'shot_generate', { shotId: 's1' }],
  [
    'shotGenerate full',
    () => shotApi.shotGenerate('s1', 'P', 'QUJD'),
    'shot_generate',
    { shotId: 's1', overridePrompt: 'P', firstFrameData: 'QUJD' },
  ],
  ['takeSelect clear', () => takeApi.takeSelect('s1', null), 'take_select', { shotId: 's1', takeId: null }],
  ['taskList', () => taskApi.taskList(20, 40), 'task_list', { limit: 20, offset: 40 }],
  ['settingsSet', () => settingsApi.settingsSet('resolution', '1080p'), 'settings_set', { key: 'resolution', value: '1080p' }],
  ['mcpStart default port', () => mcpApi.mcpStart(), 'mcp_start', {}],
  ['authRegister no nickname', () => authApi.authRegister('a@b', '12345678'), 'auth_register', { email: 'a@b', password: '12345678' }],
  [
    'authReset',
    () => authApi.authReset('a@b', '123456', 'newpass12'),
    'auth_reset',
    { email: 'a@b', code: '123456', newPassword: 'newpass12' },
  ],
  ['aiEstimate kind only', () => authApi.aiEstimate('voice_clone'), 'ai_estimate', { kind: 'voice_clone' }],
  [
    'aiEstimate renames duration',
    () => authApi.aiEstimate('video', { duration_s: 5, resolution: '720p', n: 1, chars: 3, quality: 'hd' }),
    'ai_estimate',
    { kind: 'video', durationS: 5, resolution: '720p', n: 1, chars: 3, quality: 'hd' },
  ],
  [
    'orderCreateCredits default provider',
    () => billingApi.orderCreateCredits(1000),
    'order_create_credits',
    { credits: 1000, provider: 'wechat' },
  ],
  [
    'assetAddRefImageData',
    () => assetApi.assetAddRefImageData('a1', 'QUJD'),
    'asset_add_ref_image_data',
    { assetId: 'a1', dataBase64: 'QUJD' },
  ],
  [
    'assetGenImages',
    () => assetApi.assetGenImages('a1', 'P', ['http://x/1.png'], 2, 'hd'),
    'asset_gen_images',
    { assetId: 'a1', prompt: 'P', refUrls: ['http://x/1.png'], n: 2, quality: 'hd' },
  ],
  ['assetAddRefFromTake', () => assetApi.assetAddRefFromTake('a1', 't1'), 'asset_add_ref_from_take', { assetId: 'a1', takeId: 't1' }],
  [
    'edit save',
    () => editApi.save('p1', [], [{ idx: 0, kind: 'video', locked: 0, muted: 0 }]),
    'edit_save',
    { projectId: 'p1', clips: [], tracks: [{ idx: 0, kind: 'video', locked: 0, muted: 0 }] },
  ],
  [
    'edit exportVideo',
    () => editApi.exportVideo('p1', '/tmp/o.mp4', 1080),
    'edit_export',
    { projectId: 'p1', destPath: '/tmp/o.mp4', height: 1080 },
  ],
  ['aiSuggestProject', () => aiApi.aiSuggestProject('kw'), 'ai_suggest_project', { keywords: 'kw' }],
  ['exportTakes', () => exportApi.exportTakes('e1', '/tmp'), 'export_takes', { episodeId: 'e1', dir: '/tmp' }],
  ['projectImportPackage', () => exportApi.projectImportPackage('/tmp/a.vmpkg'), 'project_import_package', { srcFile: '/tmp/a.vmpkg' }],
  ['voice tts', () => voiceApi.tts('p1', 'hi', 'v1', 1.2), 'voice_tts', { projectId: 'p1', text: 'hi', voiceType: 'v1', speedRatio: 1.2 }],
  ['voice cloneStatus', () => voiceApi.cloneStatus('spk_1'), 'voice_clone_status', { speakerId: 'spk_1' }],
];

describe('command wrappers', () => {
  it.each(cases)('%s', async (_name, call, command, args) => {
    const [request] = await sent(call);
    expect(request).toEqual({ method: 'POST', path: `/ipc/${command}`, header: KEY, body: args });
  });

  it('holds exactly the 96 commands, each wrapped once', async () => {
    const objects = Object.values(apis);
    expect(objects).toHaveLength(15);
    const commands = await commandsOf(objects);
    expect(commands).toHaveLength(96);
    expect(new Set(commands).size).toBe(96);
  });

  // The modules follow the native command groups (src/commands/<group>/table.cpp); a take's
  // commands are the shot group's, kept in a module of their own.
  const groups: [string, object[]][] = [
    ['ai_text', [aiApi]],
    ['asset', [assetApi]],
    ['auth', [authApi]],
    ['billing', [billingApi]],
    ['edit', [editApi]],
    ['episode', [episodeApi]],
    ['export', [exportApi]],
    ['mcp', [mcpApi]],
    ['project', [projectApi]],
    ['settings', [settingsApi]],
    ['shot', [shotApi, takeApi]],
    ['style', [styleApi]],
    ['task', [taskApi]],
    ['voice', [voiceApi]],
  ];
  it.each(groups)('wraps exactly the native %s group', async (group, modules) => {
    const table = readFileSync(join(__dirname, '../../src/commands', group, 'table.cpp'), 'utf8');
    const native = [...table.matchAll(/^\s*(?:quick\()?\{"([a-z_]+)",/gm)].map((m) => m[1]);
    const wrapped = await commandsOf(modules);
    expect(wrapped.sort()).toEqual(native.sort());
  });
});

describe('answers', () => {
  const failure = (code: string | undefined, detail: string) => new CommandRejection(code, detail);
  const forms: [string, Answer, 'resolve' | 'reject', unknown][] = [
    ['a result', json({ id: 'p1' }), 'resolve', { id: 'p1' }],
    ['a null result', json(null), 'resolve', null],
    ['a command failure', json({ code: 'E_NOT_FOUND', detail: 'project' }, 422), 'reject', failure('E_NOT_FOUND', 'project')],
    [
      'a command failure with a member beyond its two',
      json({ code: 'E_PARAM', detail: '没有可用于生成字幕的台词', reason: 'no_dialogue' }, 422),
      'reject',
      failure('E_PARAM', '没有可用于生成字幕的台词'),
    ],
    ['a failure body without a code', json({ detail: 'x' }, 422), 'reject', failure(undefined, '{"detail":"x"}')],
    ['a failure body that is not JSON', text('oops', 422), 'reject', failure(undefined, 'oops')],
    ['a dispatch failure text', text('Command nope not found'), 'reject', failure(undefined, 'Command nope not found')],
    ['a refused request', text('forbidden', 403), 'reject', failure(undefined, 'forbidden')],
  ];
  it.each(forms)('reads %s', async (_name, answer, outcome, value) => {
    answers.set('/ipc/probe', answer);
    const call = invokeCommand('probe');
    if (outcome === 'resolve') await expect(call).resolves.toEqual(value);
    else await expect(call).rejects.toStrictEqual(value);
  });
});

describe('asRejection', () => {
  const own = new CommandRejection('E_NETWORK', 'x');
  it.each<[string, unknown, CommandRejection]>([
    ['a rejection is itself', own, own],
    ['an error is a dispatch failure of its message', new TypeError('Failed to fetch'), new CommandRejection(undefined, 'Failed to fetch')],
    ['a text is a dispatch failure of that text', 'E_NETWORK', new CommandRejection(undefined, 'E_NETWORK')],
    ['nothing is a dispatch failure without detail', null, new CommandRejection(undefined, '')],
  ])('%s', (_name, value, expected) => {
    expect(asRejection(value)).toStrictEqual(expected);
  });
});

// What the served page meets when it cannot reach its program (restarted, a key it does not
// take, not running): whichever screen made the call, the page holds one notice naming it, no
// toast is stacked per call, and the first answered call takes the notice away.
describe('a lost connection', () => {
  beforeEach(() => {
    toastStore.setState({ toasts: [] });
    connectionStore.setState({ loss: null });
    localStorage.setItem('velmora-key', KEY);
    sessionStorage.clear();
  });
  afterAll(() => {
    localStorage.setItem('velmora-key', KEY);
    sessionStorage.clear();
  });

  afterEach(() => answers.delete('/ipc/__shell/app_version'));

  it.each<[string, Answer, string]>([
    ['a session the server does not know (a restart)', text('unknown session', 401), SESSION_ENDED],
    ['a session refused by the start that keyed the page', text('session refused', 401), SESSION_REFUSED],
    ['a key the server does not take', text('missing page key', 401), NO_PAGE_KEY],
    ['a server that does not answer', hangUp, SERVER_UNREACHABLE],
  ])('%s is one notice, not a toast per call, until a call is answered', async (_name, answer, code) => {
    answers.set('/ipc/probe', answer);
    // A server that does not answer answers nothing else either.
    if (answer === hangUp) answers.set('/ipc/__shell/app_version', hangUp);
    for (let i = 0; i < 3; i += 1) {
      const rejection = await invokeCommand('probe').then(() => expect.fail('the call resolved'), asRejection);
      expect(rejection.code).toBe(code);
    }
    expect(connectionStore.getState().loss).toBe(code);
    expect(toastStore.getState().toasts).toEqual([]);
    answers.set('/ipc/probe', json('back'));
    await expect(invokeCommand('probe')).resolves.toBe('back');
    expect(connectionStore.getState().loss).toBeNull();
  });

  it('a call cut off alone while the server answers is no notice: it fails as cut off', async () => {
    answers.set('/ipc/probe', hangUp);
    const rejection = await invokeCommand('probe').then(() => expect.fail('the call resolved'), asRejection);
    expect(rejection.code).toBe(CALL_CUT_OFF);
    expect(connectionStore.getState().loss).toBeNull();
  });

  it('sets a refused key aside in this tab only, and takes the next key another tab is handed', async () => {
    answers.set('/ipc/probe', text('missing page key', 401));
    await invokeCommand('probe').catch(() => undefined);
    expect(pageKey()).toBe('');
    // Other tabs may see the origin's storage late: a refusal never takes a key out of it, or a
    // tab that still saw this key there would remove the new one another tab was just handed.
    expect(localStorage.getItem('velmora-key')).toBe(KEY);
    localStorage.setItem('velmora-key', 'beef');
    expect(pageKey()).toBe('beef');
    forgetKey(KEY);
    expect(pageKey()).toBe('beef');
    forgetKey('beef');
    expect(pageKey()).toBe('');
    expect(localStorage.getItem('velmora-key')).toBe('beef');
  });
});

describe('the page key', () => {
  it('is taken from the address the token trade led to, and the address is left clean', () => {
    const { jsdom } = globalThis as unknown as { jsdom: { reconfigure(o: { url: string }): void } };
    const origin = location.origin;
    jsdom.reconfigure({ url: `${origin}/#velmora-key=0f9e8d` });
    takeHandedKey();
    expect(pageKey()).toBe('0f9e8d');
    expect(location.href).toBe(`${origin}/`);
    // An address with a route keeps its route and the key already held.
    jsdom.reconfigure({ url: `${origin}/#/p/1` });
    takeHandedKey();
    expect(pageKey()).toBe('0f9e8d');
    expect(location.hash).toBe('#/p/1');
    // The handed key, never answered here, is this tab's alone: the next cases start without it.
    sessionStorage.clear();
    localStorage.setItem('velmora-key', KEY);
  });

  it('is the one the origin holds now: a key handed to another tab is what the next call sends', async () => {
    answers.set('/ipc/probe', json(null));
    localStorage.setItem('velmora-key', 'c0ffee');
    const [request] = await sent(() => invokeCommand('probe'));
    expect(request.header).toBe('c0ffee');
    localStorage.setItem('velmora-key', KEY);
    const [again] = await sent(() => invokeCommand('probe'));
    expect(again.header).toBe(KEY);
  });
});

// The failures the native side gives, as its own tests check them: the page's predicates must
// read the native text, not a copy of it.
const native = JSON.parse(readFileSync(join(__dirname, '../../tests/fixtures/told_apart_failures.json'), 'utf8')) as Record<
  string,
  { code: string; detail: string }
>;

async function refusal(path: string, failure: { code: string; detail: string }, call: () => Promise<unknown>): Promise<CommandRejection> {
  answers.set(path, json(failure, 422));
  return call().then(
    () => expect.fail('the call resolved'),
    (rejection: unknown) => asRejection(rejection),
  );
}

describe('failures told apart by their detail', () => {
  it('tells a subtitles run without dialogue from the other refusals of its code', async () => {
    expect(isNoDialogue(await refusal('/ipc/edit_gen_subtitles', native.no_dialogue, () => editApi.genSubtitles('p1')))).toBe(true);
    expect(isNoDialogue(new CommandRejection('E_PARAM', 'projectId is required'))).toBe(false);
    expect(isNoDialogue(new CommandRejection('E_IO', native.no_dialogue.detail))).toBe(false);
  });

  it('reads the count of shots an in-use refusal names', async () => {
    const deleted = await refusal('/ipc/asset_delete', native.asset_in_use_by_two_shots, () => assetApi.assetDelete('a1'));
    expect(deleted.code).toBe('E_ASSET_IN_USE');
    expect(inUseCount(deleted.detail)).toBe(2);
    expect(inUseCount(assetInUse(12).detail)).toBe(12);
    for (const detail of ['many', '', 'referenced by shots', 'referenced by 3 shots, 4 takes']) expect(inUseCount(detail), detail).toBe(0);
  });
});

describe('commands that run once', () => {
  it('are native commands', () => {
    const native = new Set(
      [
        'ai_text',
        'asset',
        'auth',
        'billing',
        'edit',
        'episode',
        'export',
        'mcp',
        'project',
        'settings',
        'shot',
        'style',
        'task',
        'voice',
      ].flatMap((group) =>
        [
          ...readFileSync(join(__dirname, '../../src/commands', group, 'table.cpp'), 'utf8').matchAll(/^\s*(?:quick\()?\{"([a-z_]+)",/gm),
        ].map((m) => m[1]),
      ),
    );
    expect([...ONCE_COMMANDS].filter((command) => !native.has(command))).toEqual([]);
  });

  it('send one call for the same call made twice at once; others send each', async () => {
    // The runs of the tests above are over, and every command answers null.
    await new Promise((resolve) => setTimeout(resolve, REPEAT_MS));
    answers.clear();
    const walked = new Set<string>();
    for (const wrapper of Object.values(apis).flatMap((api) => Object.values(api) as ((...a: unknown[]) => Promise<unknown>)[])) {
      const run = () => wrapper('a', 'b', 'c', 'd', 'e');
      const requests = await sent(() => Promise.all([run(), run()]));
      const command = requests[0].path.replace('/ipc/', '');
      if (!ONCE_COMMANDS.has(command)) {
        expect(requests, command).toHaveLength(2);
        continue;
      }
      walked.add(command);
      expect(requests, command).toHaveLength(1);
      // Other arguments are another wish, and so is the same call once the first has answered.
      if (wrapper.length > 0) expect(await sent(() => Promise.all([run(), wrapper('f', 'g', 'h', 'i', 'j')])), command).toHaveLength(2);
    }
    expect([...walked].sort()).toEqual([...ONCE_COMMANDS].sort());
  });

  it('share a failure with the call they repeat, and a call made after its answer is sent', async () => {
    answers.set('/ipc/task_retry', json({ code: 'E_TASK_STATE', detail: 'running' }, 422));
    const twice = await sent(async () => {
      const [one, two] = await Promise.allSettled([taskApi.taskRetry('t9'), taskApi.taskRetry('t9')]);
      expect(one.status).toBe('rejected');
      expect(two).toEqual(one);
    });
    expect(twice).toHaveLength(1);
    expect(await sent(() => taskApi.taskRetry('t9').catch(() => undefined))).toHaveLength(1);
  });
});
