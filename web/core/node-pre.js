// Inside the Node module's factory: the core reads no random numbers, so the device the C
// library's start-up opens as /dev/random takes its bytes from Math.random, and starting the
// module does not load Node's crypto (a few milliseconds of every run's start-up).
// eslint-disable-next-line no-unused-vars -- read by the glue that follows this file
var crypto = {
  getRandomValues(bytes) {
    for (let i = 0; i < bytes.length; i++) bytes[i] = (Math.random() * 256) | 0;
    return bytes;
  },
};
