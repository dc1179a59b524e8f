import { create } from 'zustand';
import { nextQuestion } from './questionOrder';

/** Which text stays: the director's, the stored one, or none yet (the question was closed). */
export type TextChoice = 'mine' | 'stored' | null;

export interface TextChoiceQuestion {
  /** The record the text belongs to (a shot's number, an episode, an asset), in the page's language. */
  record: string;
  /** The field's name, in the page's language. */
  field: string;
  mine: string;
  stored: string;
  /** A kept text coming back: both are shown at once. */
  kept?: boolean;
}

interface Asked extends TextChoiceQuestion {
  /** When it was asked, among all the page's questions. */
  order: number;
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
  new Promise((answer) =>
    textChoiceStore.setState((state) => ({ asked: [...state.asked, { ...question, order: nextQuestion(), answer }] })),
  );
