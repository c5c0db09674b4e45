import MD5 from 'crypto-js/md5';
import Hex from 'crypto-js/enc-hex';

/** MD5 of the UTF-8 text as 32 lower-case hex digits (change hashes of the cloud sync). */
export function md5Hex(text: string): string {
  return MD5(text).toString(Hex);
}

/** Standard Base64 of a byte array, with padding. */
export function bytesToBase64(bytes: ArrayLike<number>): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    const slice = Array.prototype.slice.call(bytes, i, i + chunk) as number[];
    binary += String.fromCharCode(...slice.map((b) => b & 0xff));
  }
  return btoa(binary);
}
