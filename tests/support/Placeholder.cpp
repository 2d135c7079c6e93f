// The shared test fixture library; see PlayerFixture.h.
