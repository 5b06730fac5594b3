# Entry points: `make run` extracts the sample document's text, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= 2
MAKEFLAGS += --no-print-directory

.PHONY: all configure build run test bench clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target scrivlet
	$(BUILD)/scrivlet samples/sample.pdf -

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j$(JOBS)
	for b in $(BUILD)-bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan
