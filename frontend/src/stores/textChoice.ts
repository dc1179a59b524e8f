import { create } from 'zustand';

/** Which text stays: the director's, the stored one, or none yet (the question was closed). */
export type TextChoice = 'mine' | 'stored' | null;

export interface TextChoiceQuestion {
  /** The field's name, in the page's language. */
  field: string;
  mine: string;
  stored: string;
  /** A kept text coming back: both are shown at once. */
  kept?: boolean;
}

interface Asked extends TextChoiceQuestion {
  answer: (choice: TextChoice) => void;
}

interface TextChoiceState {
  /** The question shown; the others wait their turn. */
  asked: Asked[];
  respond: (choice: TextChoice) => void;
}

export const textChoiceStore = create<TextChoiceState>((set, get) => ({
  asked: [],
  respond: (choice) => {
    const [first, ...rest] = get().asked;
    set({ asked: rest });
    first?.answer(choice);
  },
}));

/** Asks the director which of two texts of one field stays; questions asked together come one after another. */
export const requestTextChoice = (question: TextChoiceQuestion): Promise<TextChoice> =>
  new Promise((answer) => textChoiceStore.setState((state) => ({ asked: [...state.asked, { ...question, answer }] })));
