// @vitest-environment node
import { join } from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

// The project's own lint settings decide where a screen file may import from; a later entry
// in the settings that replaced the rule for screens would let areas reach into each other again.
const root = join(__dirname, '..');
const eslint = new ESLint({ cwd: root });

/** The restricted-import messages lint gives for one import written in the named file. */
async function refusals(file: string, from: string): Promise<string[]> {
  const [result] = await eslint.lintText(`import '${from}';\n`, { filePath: join(root, file) });
  return result.messages.filter((message) => message.ruleId === 'no-restricted-imports').map((message) => message.message);
}

describe('screen areas', () => {
  it.each([
    ['src/screens/workbench/index.tsx', '../assets/index'],
    ['src/screens/shots/editor/AssetPicker.tsx', '../../assets/editor/editorModel'],
    ['src/screens/tasks/index.tsx', '../../screens/editor/index'],
  ])('%s may not import %s from another area', async (file, from) => {
    expect(await refusals(file, from)).toEqual([expect.stringContaining('imports only itself and screens/shared')]);
  });

  it.each([
    ['src/screens/shared/useAccount.ts', '../tasks/tasksModel'],
    ['src/screens/shared/assets/wizard/useWizard.ts', '../../../home/homeModel'],
  ])('shared %s may not import %s from an area', async (file, from) => {
    expect(await refusals(file, from)).toEqual([expect.stringContaining('screens/shared serves every area')]);
  });

  it.each([
    ['src/screens/workbench/index.tsx', '../shared/assets/wizard/CreationWizard'],
    ['src/screens/shots/editor/AssetPicker.tsx', '../../shared/assets/assetModel'],
    ['src/screens/assets/editor/AssetEditor.tsx', '../refs/ReferencePanel'],
    // a folder of shared named like an area is shared, not that area
    ['src/screens/shared/assets/wizard/useWizard.ts', '../assetModel'],
    ['src/screens/shared/assets/generation/Step1.tsx', '../../EstimatedCost'],
    ['src/screens/episodes/index.tsx', '../../bridge/hooks'],
  ])('%s may import %s', async (file, from) => {
    expect(await refusals(file, from)).toEqual([]);
  });

  it('still keeps the app out of the screens', async () => {
    expect(await refusals('src/screens/home/index.tsx', '../../app/routes')).toEqual([expect.stringContaining('through props')]);
  });
});
