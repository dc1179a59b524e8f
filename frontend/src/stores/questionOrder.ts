let last = 0;

/** A number for a question being put, above every earlier one's: the question asked last is drawn on top. */
export const nextQuestion = (): number => (last += 1);
