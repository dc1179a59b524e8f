export { Button, type ButtonVariant } from './Button';
export { Input, TextArea } from './Input';
export { Field } from './Field';
export { Dialog } from './Dialog';
export { Badge, type BadgeColor } from './Badge';
export { CreditAmount } from './CreditAmount';
export { Logo } from './Logo';
