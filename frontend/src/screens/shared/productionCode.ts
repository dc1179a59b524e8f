/** The label of an episode, scene or shot: a letter and the number padded to two digits (E03, C12). */
export function productionCode(letter: 'E' | 'S' | 'C', no: number): string {
  return letter + String(no).padStart(2, '0');
}
