/** Puts the text on the clipboard; rejects when the web view has none or refuses the write. */
export function copyText(text: string): Promise<void> {
  return Promise.resolve().then(() => navigator.clipboard.writeText(text));
}
