import type { Project } from '../../bridge/api/project';

/** The hue of a text: h = (h × 31 + code) mod 360 over the first code unit of each code point. */
export function coverHue(text: string): number {
  let h = 0;
  for (const char of text) h = (h * 31 + char.charCodeAt(0)) % 360;
  return h;
}

/** A card's background, which depends on the project id alone. */
export function coverGradient(projectId: string): string {
  const h = coverHue(projectId);
  return `linear-gradient(180deg, hsl(${h} 22% 21%), hsl(${(h + 40) % 360} 24% 11%))`;
}

/** The small line over the cover: the aspect ratio, and the genre when one is set. */
export function coverTag(project: Pick<Project, 'aspect_ratio' | 'genre'>): string {
  return project.genre ? `${project.aspect_ratio} · ${project.genre}` : project.aspect_ratio;
}

/** The package file the save panel proposes: the title, minus what a file name cannot hold. */
export function packageFileName(title: string): string {
  const name = title.replace(/[/\\\0]/g, '_').trim();
  return `${name || 'project'}.vmpkg`;
}
