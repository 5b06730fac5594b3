# Entry points: `make run` extracts the sample document's text and images, `make test` builds and runs every test.
# Both first check what they need (tools/prereqs.sh) and install what is missing.
BUILD ?= build
JOBS ?= 2
PREFIX ?= /usr/local
MAKEFLAGS += --no-print-directory

.PHONY: all prereqs prereqs-test configure build run test bench fuzz install uninstall clean bench-text bench-images

all: build

prereqs:
	@sh tools/prereqs.sh

prereqs-test:
	@sh tools/prereqs.sh --tests

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: prereqs configure
	cmake --build $(BUILD) -j$(JOBS) --target scrivlet pictorn
	$(BUILD)/scrivlet samples/sample.pdf -
	rm -rf $(BUILD)/sample-images
	mkdir -p $(BUILD)/sample-images
	$(BUILD)/pictorn samples/sample.pdf $(BUILD)/sample-images/sample
	@echo "Images of samples/sample.pdf written into $(BUILD)/sample-images:"
	@ls -l $(BUILD)/sample-images

test: prereqs-test build
	@test -x $(BUILD)/unit_tests || { echo "The tests were not built: GoogleTest, zlib or libjpeg is missing." >&2; exit 1; }
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j$(JOBS)
	for b in $(BUILD)-bench/*_bench; do $$b; done

# The libFuzzer targets of fuzz/ (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in $(BUILD)-fuzz; fuzz/run.sh runs them.
fuzz:
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_FUZZ=ON -DBUILD_TESTS=OFF >/dev/null
	cmake --build $(BUILD)-fuzz -j$(JOBS)

# Installs both programs and the manual pages under $(DESTDIR)$(PREFIX); the
# files of every install (without DESTDIR) are added to the list
# $(BUILD)-install/installed-files.txt; `make uninstall` with the same PREFIX
# and DESTDIR removes every file installed into that prefix and drops them
# from the list.
INSTALLED = $(BUILD)-install/installed-files.txt

install: prereqs
	cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD)-install -j$(JOBS) --target scrivlet pictorn
	cmake --install $(BUILD)-install --prefix $(PREFIX)
	cat $(BUILD)-install/install_manifest.txt >>$(INSTALLED)
	sort -u -o $(INSTALLED) $(INSTALLED)

uninstall:
	@test -f $(INSTALLED) || test -f $(BUILD)-install/install_manifest.txt || { echo "Nothing to uninstall: no $(INSTALLED)" >&2; exit 1; }
	cat $(INSTALLED) $(BUILD)-install/install_manifest.txt 2>/dev/null | sort -u >$(INSTALLED).all
	awk -v p='$(PREFIX)/' 'index($$0, p) == 1' $(INSTALLED).all | sed 's|^|$(DESTDIR)|' | tr '\n' '\0' | xargs -0 rm -f --
	awk -v p='$(PREFIX)/' 'index($$0, p) != 1' $(INSTALLED).all >$(INSTALLED)
	rm -f $(INSTALLED).all $(BUILD)-install/install_manifest.txt

# scrivlet beside mutool on generated documents (needs reportlab, ghostscript).
bench-text: build
	/usr/bin/python3 bench/text_bench.py $(BUILD)/scrivlet

# pictorn beside mutool extract and djpeg (JPEG images) on generated
# documents (needs perf, img2pdf, reportlab, pypdf, PIL, djpeg).
bench-images: build
	bash bench/compare_image_tools.sh $(BUILD)/pictorn

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-install $(BUILD)-fuzz
