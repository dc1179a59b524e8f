import { useT } from '../../../i18n/useT';
import { Dialog } from '../../../ui';
import { yuan } from './billingModel';
import { usePaymentWatch } from './usePaymentWatch';
import { useQrImage } from './useQrImage';

export interface Payment {
  orderId: string;
  codeUrl: string;
  amountCents: number;
}

export interface PayDialogProps {
  payment: Payment;
  onClose: () => void;
  onPaid: () => void;
}

/** The WeChat Pay QR code of one order, watched until the service reports it paid. */
export function PayDialog({ payment, onClose, onPaid }: PayDialogProps) {
  const t = useT();
  const qr = useQrImage(payment.codeUrl);
  const expired = usePaymentWatch(payment.orderId, onPaid);
  return (
    <Dialog closeLabel={t('common.close')} open onClose={onClose} title={t('billing.wxPayTitle')} width={340}>
      <div className="flex flex-col items-center gap-3 text-center">
        <div className="flex h-[240px] w-[240px] items-center justify-center rounded-md border-2 border-white bg-white text-black">
          {qr ? <img src={qr} alt={t('billing.wxPayTitle')} width={240} height={240} /> : '…'}
        </div>
        <div className="text-[13px]">
          {t('billing.wxPayScan')} · <span className="font-mono text-accent">{yuan(payment.amountCents)}</span>
        </div>
        <div data-pay-state className="text-[11px] text-t4">
          {expired ? t('billing.payStillPending') : t('billing.wxPayWaiting')}
        </div>
      </div>
    </Dialog>
  );
}
