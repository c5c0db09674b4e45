// The message catalogue. Only "en-US" exists.
export default {
  'en-US': {
    failed: 'Action failed',
    success: 'Action was successful',
  },
};
