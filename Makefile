# A thin front to the CMake presets. Each goal installs the Debian packages that it lacks.

HOST_PACKAGES := g++ cmake ninja-build libtomlplusplus-dev googletest libgtest-dev libgmock-dev \
                 zlib1g-dev libfec-dev mtd-utils
# The tests of a job's files under other views of a folder, mounts, full disks and power cuts.
FILE_TEST_PACKAGES := bindfs fuse3 exfatprogs util-linux mount e2fsprogs xfsprogs python3-fusepy
CROSS_PACKAGES := g++-powerpc-linux-gnu qemu-user
LINUX_PACKAGES := qemu-system-x86 linux-image-amd64 kmod busybox-static cpio python3
JOBS ?= $(shell nproc)
SOURCES = $(shell find platform module site tests bench examples -name '*.h' -o -name '*.cpp')

# $(call build,PRESET[,TARGET]), and $(call check,PRESET), which leaves out the tests labelled
# campaign: $(call run-tests,PRESET) runs them all.
build = { test -f build/$(1)/build.ninja || cmake --preset $(1); } && \
        cmake --build build/$(1) -j $(JOBS) $(if $(2),--target $(2))
run-tests = ctest --test-dir build/$(1) -j $(JOBS) --output-on-failure --no-tests=error --timeout 600
check = $(call run-tests,$(1)) -LE campaign

.PHONY: all run bench bench-schemes same-bytes pin-rows linux-check sweep campaign release \
        sanitize ppc target test test-sanitize test-ppc stack-budget format check-format lint clean \
        host-packages cross-packages

all: host-packages
	$(call build,release,nandsite)

run: all examples/firmware.bin
	build/release/nandsite --strict examples/four-sockets.toml

examples/firmware.bin: examples/make-image
	$< > $@

# Also through a FUSE view, where the job reads the image's bytes again at its end.
bench: all
	@scripts/need-packages bindfs fuse3
	$(call build,release,nandsite_bench)
	build/release/bench/nandsite_bench build/release/nandsite build/release/bench/jobs

bench-schemes: host-packages
	$(call build,release,scheme_bench)
	build/release/bench/scheme_bench

# Every row of the table of schemes must leave the same bytes on both processors.
same-bytes: release ppc
	build/release/bench/scheme_survey > build/release/survey.txt
	qemu-ppc build/ppc/bench/scheme_survey > build/ppc/survey.txt
	diff build/release/survey.txt build/ppc/survey.txt

# The rows' lines and the table of the classes that answer for each id, as `make test` expects
# them. A commit that changes the rows says why. Both files are rewritten whatever either finds;
# then the goal fails if either failed: the survey, if a row did not pass, naming the rows last.
pin-rows: release
	@status=0; \
	echo build/release/bench/scheme_cores --pin docs/scheme-cores.md; \
	build/release/bench/scheme_cores --pin docs/scheme-cores.md || status=$$?; \
	echo build/release/bench/scheme_survey --pin tests/module/schemes/rows.pinned; \
	build/release/bench/scheme_survey --pin tests/module/schemes/rows.pinned || status=$$?; \
	exit $$status

# Linux, under qemu, mounts the UBIFS volume that each UBI scheme programs onto four parts.
linux-check: all
	@scripts/need-packages $(LINUX_PACKAGES)
	scripts/linux-check build/release/nandsite

# The tests labelled campaign, which make test leaves out: the sweep of every scheme with
# factory-bad blocks in its areas, some minutes on eight cores.
sweep: release
	$(call run-tests,release) -L campaign

# The seeds of the bad-input test, for a longer campaign than the tests' own; and the sweep.
SEEDS ?= 200
campaign: sanitize sweep
	BAD_INPUT_SEEDS=$(SEEDS) $(call check,sanitize) -R BadInput

release sanitize: host-packages
	$(call build,$@)

ppc: cross-packages
	$(call build,$@)

# The build checks the object; the tables of its symbols and sizes in docs/architecture.md must
# be what check-target-object --write-docs build/target writes.
target: cross-packages
	$(call build,$@)
	@scripts/check-target-object --sizes build/target/module.o
	scripts/check-target-object --docs build/target

test: release
	@scripts/need-packages $(FILE_TEST_PACKAGES)
	$(call check,release)

test-sanitize test-ppc: test-%: %
	@scripts/need-packages $(FILE_TEST_PACKAGES)
	$(call check,$*)

# The deepest stack of the module's own frames under each operation that the firmware calls, and
# the paths of known depth that hold the measure to the byte.
stack-budget: cross-packages
	@scripts/need-packages python3 python3-pyelftools
	scripts/stack-budget -j $(JOBS)
	tests/stack/crafted-paths build/stack-crafted

format:
	@scripts/need-packages clang-format
	@clang-format -i $(SOURCES)

check-format:
	@scripts/need-packages clang-format
	@clang-format --dry-run --Werror $(SOURCES)

lint: release
	@scripts/need-packages clang-tidy
	scripts/check-rooms
	@find module site platform/host -name '*.cpp' | xargs -P $(JOBS) -n 4 clang-tidy -p build/release --quiet

clean:
	rm -rf build examples/firmware.bin

host-packages:
	@scripts/need-packages $(HOST_PACKAGES)

cross-packages: host-packages
	@scripts/need-packages $(CROSS_PACKAGES)
