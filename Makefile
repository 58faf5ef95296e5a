# The two commands: `make run` builds and starts the window on the demo program folder, `make test` runs every test.
# `make package` builds the release preset in build-release/ and makes the .deb there with CPack.
# PRESET names a configure preset of CMakePresets.json (default: "default", in build/; the others build in
# build-<preset>/), e.g. `make test PRESET=asan`. BUILD overrides the build folder and CMAKE_FLAGS adds settings
# when the folder is first configured, e.g. `make test BUILD=build-x CMAKE_FLAGS=-DORBILISTA_BENCH=OFF`.
PRESET ?= default
BUILD ?= $(if $(filter default,$(PRESET)),build,build-$(PRESET))
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# A build folder of one's own choosing leaves compile_commands.json at the top pointing where it did.
LINK_FLAGS := $(if $(filter file,$(origin BUILD)),,-DORBILISTA_LINK_COMPILE_COMMANDS=OFF)

.DEFAULT_GOAL := build
.PHONY: run test build demo deps clean package

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	@cmake --preset $(PRESET) -B $(BUILD) $(LINK_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/prepare-demo.sh $(BUILD)/bin

run: demo
	@$(BUILD)/bin/Orbilista

test: demo
	@QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

package:
	@$(MAKE) --no-print-directory build PRESET=release BUILD=build-release
	@rm -f build-release/orbilista_*.deb
	@cd build-release && cpack -G DEB

clean:
	@rm -rf $(BUILD)
