import { computed, onMounted, onUnmounted, ref } from 'vue';

export const MOBILE_BREAKPOINT = 768;

/** True when the window is narrower than the breakpoint (767 px is mobile, 768 px is not). */
export function isMobileScreen(width: number = window.innerWidth): boolean {
  return width < MOBILE_BREAKPOINT;
}

/** The window's width, followed while the calling component is mounted. */
export function useIsMobile() {
  const windowWidth = ref(window.innerWidth);
  const onResize = () => {
    windowWidth.value = window.innerWidth;
  };
  onMounted(() => window.addEventListener('resize', onResize));
  onUnmounted(() => window.removeEventListener('resize', onResize));
  const isMobile = computed(() => isMobileScreen(windowWidth.value));
  return { windowWidth, isMobile };
}
