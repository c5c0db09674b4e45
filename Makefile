# Tolvane: the README's two commands are `make run` and `make test`.
SHELL := /bin/bash
BUILD_DIR ?= build/shell
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: deps build build-ui build-shell run test test-shell test-unit test-e2e test-desktop test-bench-build bench lint typecheck clean

deps:
	@scripts/deps.sh

# The web build runs only when its inputs changed since the last one.
UI_INPUTS := $(shell find ui -type f 2>/dev/null) vite.config.ts scripts/iconStyles.ts tsconfig.json package-lock.json
dist/spa/index.html: $(UI_INPUTS)
	npm run build:ui
	@touch $@

build-ui: deps dist/spa/index.html

# The shell embeds dist/spa; the test build also compiles in WebKit automation for desktop tests.
# Through ccache (installed by deps) the updater test's build of its own takes these objects again.
build-shell: build-ui
	cmake -S shell -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOLVANE_WEBDRIVER=ON \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache || true)
	CCACHE_BASEDIR=$(CURDIR) cmake --build $(BUILD_DIR) -j $(JOBS)

# configure once; later builds are incremental and copy the executable only when it changed
build: build-ui
	@[ -f build/release/CMakeCache.txt ] || cmake -S shell -B build/release -DCMAKE_BUILD_TYPE=Release -DTOLVANE_WEBDRIVER=OFF
	cmake --build build/release -j $(JOBS)
	@cmp -s build/release/tolvane ./tolvane || cp build/release/tolvane ./tolvane

run: build
	scripts/run.sh

test: deps typecheck test-unit test-bench-build test-shell test-e2e test-desktop

typecheck: deps
	npm run typecheck

test-unit: deps
	npm run test:unit

test-shell: build-shell
	scripts/test-shell.sh $(BUILD_DIR)

# the bundle is built here once (and only when stale), not by each browser test worker
test-e2e: build-ui
	TOLVANE_E2E_SKIP_BUILD=1 npm run test:e2e

test-desktop: build-shell
	scripts/test-desktop.sh $(BUILD_DIR)

# every benchmark page builds, timing nothing: a benchmark cannot break unseen
test-bench-build: deps
	scripts/bench-build.sh

bench: build-shell
	scripts/bench.sh $(BUILD_DIR)

lint: deps
	npm run lint

clean:
	rm -rf build dist tolvane
