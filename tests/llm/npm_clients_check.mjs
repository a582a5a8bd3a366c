// Talks to the loopback stand-ins through the official client packages and
// prints what each client made of the answers, as one JSON line.
import OpenAI from 'openai';
import { GoogleGenAI } from '@google/genai';
import { Ollama } from 'ollama';

const [openaiBase, geminiRoot, ollamaRoot] = process.argv.slice(2);
const out = {};

const openai = new OpenAI({ apiKey: 'sk-test', baseURL: openaiBase, maxRetries: 0 });
const chat = await openai.chat.completions.create({
  model: 'stand-in-small',
  messages: [{ role: 'system', content: 'be brief' }, { role: 'user', content: 'hello there' }],
});
out.openai_chat = chat.choices[0].message.content;
out.openai_finish = chat.choices[0].finish_reason;
const models = await openai.models.list();
out.openai_models = models.data.map((m) => m.id);

const genai = new GoogleGenAI({ apiKey: 'sk-test', httpOptions: { baseUrl: geminiRoot } });
const generated = await genai.models.generateContent({
  model: 'gemini-stand-in',
  contents: 'hello gemini',
  config: { systemInstruction: 'be brief' },
});
out.gemini_text = generated.text;
const geminiModels = [];
for await (const model of await genai.models.list()) geminiModels.push(model.name);
out.gemini_models = geminiModels;

const ollama = new Ollama({ host: ollamaRoot });
const tags = await ollama.list();
out.ollama_models = tags.models.map((m) => m.name);

console.log(JSON.stringify(out));
