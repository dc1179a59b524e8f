// Props-only building blocks: no bridge, no router, no stores; texts arrive as props.
export { Badge, type BadgeColor } from './Badge';
export { Button, type ButtonVariant } from './Button';
export { Card } from './Card';
export { ConfirmDialog } from './ConfirmDialog';
export { CreditAmount } from './CreditAmount';
export { Dialog } from './Dialog';
export { EmptyState } from './EmptyState';
export { Field } from './Field';
export { Input, TextArea } from './Input';
export { Logo } from './Logo';
export { MediaThumb } from './MediaThumb';
export { ProgressBar } from './ProgressBar';
export { Section } from './Section';
export { Select, type SelectOption } from './Select';
export { Skeleton, Spinner } from './Spinner';
export { Tabs, type Tab } from './Tabs';
export { TitleBar } from './TitleBar';
export { Toaster, type ToastItem } from './Toaster';
