import MD5 from 'crypto-js/md5';
import Hex from 'crypto-js/enc-hex';
import CryptoJS from 'crypto-js/core';

const utf8 = new TextEncoder();

/** The UTF-8 bytes of the text as the library's big-endian words, by the platform's encoder. */
function utf8Words(text: string): CryptoJS.lib.WordArray {
  const bytes = utf8.encode(text);
  const padded = new Uint8Array(Math.ceil(bytes.length / 4) * 4);
  padded.set(bytes);
  const view = new DataView(padded.buffer);
  const words = new Array<number>(padded.length / 4);
  for (let i = 0; i < words.length; i++) words[i] = view.getInt32(i * 4);
  return CryptoJS.lib.WordArray.create(words, bytes.length);
}

/** MD5 of the UTF-8 text as 32 lower-case hex digits (change hashes of the cloud sync). */
export function md5Hex(text: string): string {
  // the library's own UTF-8 step takes longer than the hashing itself on a long text
  return MD5(utf8Words(text)).toString(Hex);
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
